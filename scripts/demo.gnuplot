# Draws the demonstration from its CSV file: the servo's set and actual position, its lag error
# against the stop limit, and the PLCopen states of both axes, with the moment of the lag error.
#   gnuplot -e "csv='build/demo.csv'" scripts/demo.gnuplot > build/demo.svg
if (!exists("csv")) csv = "build/demo.csv"
set terminal svg size 960,760 dynamic font "sans,12" background "white"
set datafile separator ","
set datafile columnheaders
set datafile missing ""

# The first row in ErrorStop (state 4) marks the lag error.
stats csv using (column("Servo.state") == 4 ? column("time_s") : NaN) name "ERRORSTOP" nooutput
stats csv using "time_s" name "TIME" nooutput
stop = ERRORSTOP_min

set xrange [0:TIME_max]
set grid
set key inside left top vertical Left reverse samplen 2 opaque box lc rgb "#bbbbbb"
set lmargin 13
set rmargin 3
set arrow 1 from stop, graph 0 to stop, graph 1 nohead lc rgb "#c00000" dt 2 lw 1.5
set multiplot layout 3,1 title "The demonstration: the servo axis meets a lag error, the conveyor runs on"

set ylabel "position [units]"
set format x ""
set tmargin 2
set bmargin 0.5
set label 1 sprintf("ErrorStop at %.3f s ", stop) at stop, graph 0.08 right offset -0.5,0 tc rgb "#c00000"
plot csv using "time_s":"Servo.set_position" every 10 with lines lw 2 lc rgb "#1f5fbf" title "Servo set (ParID 113)", \
     csv using "time_s":"Servo.actual_position" every 10 with lines lw 1.5 dt 2 lc rgb "#e07b00" title "Servo actual (ParID 111)", \
     csv using "time_s":"Conveyor.set_position" every 10 with lines lw 1 lc rgb "#7f7f7f" title "Conveyor set"
unset label 1

set ylabel "lag error [units]"
set tmargin 0.5
set yrange [-1400:1400]
plot csv using "time_s":"Servo.lag_error" every 5 with lines lw 1.5 lc rgb "#1f5fbf" title "Servo lag error (ParID 112)", \
     csv using "time_s":"Servo.lag_error_stop_limit" every 50 with lines lw 1.5 dt 3 lc rgb "#c00000" title "stop limit (ParID 98)", \
     csv using "time_s":(-column("Servo.lag_error_stop_limit")) every 50 with lines lw 1.5 dt 3 lc rgb "#c00000" notitle

set ylabel "PLCopen state"
set format x "%g"
set xlabel "time [s]"
set bmargin 3.5
set yrange [0.5:8.5]
set key inside left top
set ytics ("Disabled" 1, "StandStill" 2, "Homing" 3, "ErrorStop" 4, "Stopping" 5, "Discrete" 6, "Continuous" 7, "Synchronized" 8)
plot csv using "time_s":(column("Servo.state") > 0 ? column("Servo.state") : NaN) every 5 with steps lw 2.5 lc rgb "#1f5fbf" title "Servo", \
     csv using "time_s":(column("Conveyor.state") > 0 ? column("Conveyor.state") + 0.12 : NaN) every 5 with steps lw 1.5 lc rgb "#7f7f7f" title "Conveyor"
unset multiplot
