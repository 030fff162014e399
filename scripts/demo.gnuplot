# Draws the servo axis of the demonstration from its CSV file:
#   gnuplot -e "csv='build/demo.csv'" scripts/demo.gnuplot > build/demo.svg
if (!exists("csv")) csv = "build/demo.csv"
set terminal svg size 900,420 dynamic font "sans,12" background "white"
set datafile separator ","
set key below horizontal
set xlabel "time [s]"
set ylabel "position [units]"
set y2label "speed [units/s]"
set ytics nomirror
set y2tics
set yrange [-1500:3500]
set y2range [-2500:2500]
set grid
plot csv using 1:2 every 5::1 with lines lw 2 title "set position", \
     csv using 1:3 every 5::1 with lines lw 1 dt 2 title "actual position (ParID 111)", \
     csv using 1:4 every 5::1 axes x1y2 with lines lw 1 lc rgb "#999999" title "speed"
