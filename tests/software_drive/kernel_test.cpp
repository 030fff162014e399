/*
 * Runs the drive kernel on a DriveBench and checks its start, its memory, its layout on cache
 * lines, its cycle timing and its answers to parameter requests. Tests that change the
 * configuration or refuse an allocation create the bench with start = false, prepare it and then
 * call start() themselves, while the others use a bench that is already started. The layout tests
 * collect addresses in CacheLines, whose count only grows, so each later limit includes what was
 * touched before it. Fuzzer gathers the ParIDs that the bench knows and sends them seeded random
 * requests, and the last test then checks that the drive still answers.
 */
#include <random>
#include <set>

#include <gmock/gmock.h>

#include <kvx10/dfb_catalogue.hpp>

#include "axis.hpp"
#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

using gdv::StartResult;
using testing::ElementsAre;
using Entry = BenchServices::LogEntry;

TEST(Kernel, StartsOnlyWithoutToleranceAndWithATimeCounter) {
  DriveBench tolerant{{.start = false}};
  tolerant.config.task_class = 2;
  tolerant.config.tolerance_us = 3;
  EXPECT_EQ(tolerant.start(), StartResult::ToleranceNotZero);
  EXPECT_THAT(tolerant.services.logbook, ElementsAre(Entry{"Cyclic#2: Tolerance must be zero", 2}));

  DriveBench timeless{{.start = false}};
  timeless.config.time_us = nullptr;
  EXPECT_EQ(timeless.start(), StartResult::NoTimeCounter);
}

TEST(Kernel, ReportsEachAllocationThatFails) {
  const Entry no_memory{"Error RtkAllocateMemory", 3004};
  // The position in this table is the number of the allocation that is refused. Refusing number 0,
  // 1 or 3 prevents the start, but after number 2 the drive starts all the same and only the
  // logbook tells of it.
  const std::pair<StartResult, Entry> outcomes[] = {
      {StartResult::NoMemory, no_memory},
      {StartResult::NoMemory, no_memory},
      {StartResult::Started, {"Error init AllocateMemory", 1}},
      {StartResult::InterfaceFailed, no_memory},
  };
  for (std::size_t number = 0; const auto& [result, entry] : outcomes) {
    DriveBench drive{{.start = false}};
    // Each round has a fresh bench, so exactly one allocation is refused per start and the logbook
    // holds only that round's entry.
    drive.services.refused_allocation = number++;
    EXPECT_EQ(drive.start(), result);
    EXPECT_THAT(drive.services.logbook, ElementsAre(entry));
    if (result != StartResult::Started) continue;
    // Only the third outcome gets this far. The drive runs, but what it could not allocate shows
    // when a function block is to be created.
    EXPECT_EQ(drive.write(ParId::CreateFunctionBlock, dfb_par_id(DfbPar::EpromId, 0)),
              ErrorCode::DriveOutOfMemory);
  }
}

TEST(Kernel, ThePoolGrowsWithTheNumberOfAxes) {
  DriveBench drive{{.axes = 7}};
  // The two requests lie on either side of the limit for seven axes. The one that is a single unit
  // too large goes first, so the second also shows that a refusal leaves the room available.
  EXPECT_EQ(drive.write(ParId::SequenceData, 61441), ErrorCode::DriveOutOfMemory);
  EXPECT_EQ(drive.write(ParId::SequenceData, 61440), ok);
}

TEST(Kernel, EveryAxisBeginsOnACacheLine) {
  DriveBench drive{{.axes = 3}};
  for (std::size_t index = 0; index < 3; ++index) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&drive.axis(index).state()) % 64, 0U) << index;
  }
}

TEST(Kernel, EachSendChannelsSourceLiesOnOneCacheLine) {
  DriveBench drive;
  for (const auto& source : drive.state().send_channels.sources) {
    const auto first = reinterpret_cast<std::uintptr_t>(&source);
    // The last byte is at first + size - 1. Without the - 1, a source of 32 bytes at offset 32
    // would seem to reach byte 64 and so a second line, although it ends at byte 63.
    EXPECT_EQ(first / 64, (first + sizeof source - 1) / 64);
  }
}

/// The cache lines of 64 bytes that a set of members lies on.
class CacheLines {
 public:
  /// Adds the lines of `member`, or of its first `size` bytes.
  template <typename Member>
  void touch(const Member& member, std::size_t size = sizeof(Member)) {
    const auto first = reinterpret_cast<std::uintptr_t>(&member);
    for (std::uintptr_t line = first / 64; line <= (first + size - 1) / 64; ++line) {
      // A set keeps each line once, so members that share a line cost nothing more, in whatever
      // order they are touched.
      lines_.insert(line);
    }
  }

  [[nodiscard]] std::size_t size() const { return lines_.size(); }

 private:
  std::set<std::uintptr_t> lines_;
};

/// The cache lines that the cycle of a simulated axis at rest reads and writes of its record. With
/// many axes each costs a read from memory in every cycle, so a member added in the wrong place
/// shows here.
TEST(Kernel, TheCycleOfAnAxisAtRestTouchesFewLinesOfItsRecord) {
  DriveBench drive;
  const gdv::GdvAxis& axis = drive.state();
  CacheLines lines;
  // The size limits this to the pointer at the record's start. With the default size the whole
  // axis would count and each limit below would fail.
  lines.touch(axis, sizeof(void*));  // The kernel's address.
  lines.touch(axis.cycle);
  lines.touch(axis.reads_triggers);  // Beside the bits of the simulation and the trigger stop.
  lines.touch(axis.cyclic_functions);
  lines.touch(axis.armed_encoder_reports);
  lines.touch(axis.status);
  lines.touch(axis.controller);
  // Exactly one line is possible only because the record begins on a line's border and these
  // members lie within its first 64 bytes. A member that moves behind them makes this fail.
  EXPECT_EQ(lines.size(), 1U) << "the first line";
  lines.touch(axis.header.config.to_drive);
  lines.touch(axis.header.config.data_from_drive);
  lines.touch(axis.trace.state);
  lines.touch(axis.trace.status);
  lines.touch(axis.exchange);
  lines.touch(axis.brake.release_commanded);
  // The first line is still in the count, so the small records may add two more at most.
  EXPECT_LE(lines.size(), 3U) << "the small records";

  lines.touch(axis.position_encoder().position);
  lines.touch(axis.position_encoder().homing_status);
  lines.touch(axis.loop.set_position);
  lines.touch(axis.loop.actual_speed);
  // The two generators have different types, and an initializer list needs a single one, hence the
  // casts to their common base.
  for (const gdv::Generator* generator : {static_cast<const gdv::Generator*>(&axis.generator),
                                          static_cast<const gdv::Generator*>(&axis.virtual_axis)}) {
    // As with the axis, only the pointer at the head counts and not the whole generator.
    lines.touch(*generator, sizeof(void*));  // The automat's address.
    lines.touch(generator->automat_started);
    lines.touch(generator->state);
    lines.touch(generator->speed);
    lines.touch(generator->spf.output_position);
    lines.touch(generator->spf.output_speed);
  }
  EXPECT_LE(lines.size(), 7U) << "with the heads of the large ones";

  lines.touch(axis.exchange.cyclic_data);
  EXPECT_LE(lines.size(), 7U) << "with what the cyclic data have for a frame to pack nothing";

  // An axis with hardware or triggers reads these as well, and writes the inputs' words on a
  // change. Once its triggers have taken their low level over, a simulated axis without them
  // reads none.
  drive.run();
  EXPECT_FALSE(axis.reads_triggers);
  lines.touch(axis.io.triggers);
  lines.touch(axis.io.drive.head);
  EXPECT_LE(lines.size(), 8U) << "with the triggers and the drive's head";
  lines.touch(axis.inputs.forced);
  lines.touch(axis.inputs.active_high);
  lines.touch(axis.input_status);
  EXPECT_LE(lines.size(), 9U) << "with the inputs' flags";

  // And the error flags of each encoder whose report is armed.
  for (const gdv::GdvEncoder& encoder : axis.encoders) {
    lines.touch(encoder.in_error);
    lines.touch(encoder.error_reported);
  }
  EXPECT_LE(lines.size(), 10U) << "with the encoders' error flags";
}

/// The lines of its record's head that the cycle of an automat in gear (a straight cam, without a
/// compensation or triggers) reads and writes, with the state that a coupling's block reads from
/// the drive in every cycle.
TEST(Kernel, TheCycleOfAGearTouchesFewLinesOfItsAutomat) {
  DriveBench drive;
  const gdv::CamAutData& automat = drive.state().automat;
  CacheLines lines;
  lines.touch(automat.output);
  lines.touch(automat.bound_sources);
  lines.touch(automat.start_takes_run_master);
  lines.touch(automat.notes_other_masters);
  lines.touch(automat.reported_state);
  lines.touch(automat.run);
  lines.touch(automat.start_positions.base);
  lines.touch(automat.start_positions.watched);
  // The first record stands for the whole array, so the limit below says nothing about the lines
  // of later records.
  lines.touch(automat.start_positions.records[0]);
  const gdv::Section& section = automat.section;
  lines.touch(section.origin);
  lines.touch(section.slave_offset);
  lines.touch(section.master_length);
  lines.touch(section.distance);
  lines.touch(section.type);
  lines.touch(section.follows_online_speed);
  lines.touch(section.cam);
  EXPECT_LE(lines.size(), 4U);
}

TEST(Kernel, AnOverlongCycleIsLoggedOnce) {
  DriveBench drive;
  drive.services.computing_time = 1500;
  // Both cycles take 1500, yet the logbook is expected to hold one entry at the end, so the second
  // overlong cycle must not log again.
  drive.run(2);
  drive.services.computing_time = 20;
  drive.run();
  EXPECT_EQ(drive.read(ParId::ComputingTime), 20);
  EXPECT_EQ(drive.read(ParId::PeakComputingTime), 1500);
  // Writing 0 drops the old peak of 1500. The peak then builds up again from the present computing
  // time, which is why 20 is read and not 0.
  drive.set(ParId::PeakComputingTime, 0);
  EXPECT_EQ(drive.read(ParId::PeakComputingTime), 20);
  EXPECT_THAT(drive.services.logbook,
              ElementsAre(Entry{"Maximum cycle time exceeded - CPU load too high", 1500}));
}

TEST(Kernel, AxesShareTheBootStateButNotTheirValues) {
  DriveBench drive{{.axes = 2}};
  EXPECT_EQ(drive.read(ParId::BootState), 16);
  // The boot state is changed through the first axis and read through the second, and further down
  // the reset goes the other way. Either direction would fail if each axis had a state of its own.
  drive.set(ParId::ChangeBootState, 0);
  EXPECT_EQ(drive.axis(1).read(ParId::BootState), 32);

  drive.set(ParId::UserInteger1, 11);
  drive.axis(1).set(ParId::UserInteger1, -22);
  drive.axis(1).set(ParId::SoftwareReset);
  // The reset takes the shared boot state back from 32 to 16, but both axes keep the integers
  // written before it.
  EXPECT_EQ(drive.read(ParId::BootState), 16);
  EXPECT_EQ(drive.read(ParId::UserInteger1), 11);
  EXPECT_EQ(drive.axis(1).read(ParId::UserInteger1), -22);
}

TEST(Kernel, IdentifiesItselfThroughTheFirstEpromBlock) {
  DriveBench drive;
  const auto eprom = [](DfbPar par) { return dfb_par_id(par, 0); };
  // A refused id must select nothing, so the product type still reads 0 afterwards. Only the
  // accepted id 0 makes it 128.
  EXPECT_EQ(drive.write(eprom(DfbPar::EpromId), 1), ErrorCode::UnsignedAboveMaximum);
  EXPECT_EQ(drive.read(eprom(DfbPar::EpromProductType)), 0);
  drive.set(eprom(DfbPar::EpromId), 0);
  EXPECT_EQ(drive.read(eprom(DfbPar::EpromProductType)), 128);
  EXPECT_EQ(drive.write(eprom(DfbPar::EpromBlockIndex), 2),
            DriveError(ErrorCode::UnsignedAboveMaximum, 1));
  EXPECT_EQ(drive.read(ParId::PowerStageCount), 1);
}

struct Extras {
  float speed_gain = 0;
  std::int32_t mode = 0;
};

TEST(Kernel, AnEmbeddersRowsServeMessagesAndCyclicInputs) {
  using Row = gdv::ParRow<Extras>;
  // The first row binds a ParID that has a name, the second one given by its number, which also
  // states its type.
  static constexpr Row rows[] = {
      Row::parameter<&Extras::speed_gain>(ParId::SpeedGain),
      Row::parameter<&Extras::mode>(ParId{2000}, ParType::I4),
  };
  auto table = std::make_unique<gdv::ParameterTable>();
  table->add<gdv::extension<Extras>>(rows);
  DriveBench drive{{.parameters = table.get()}};
  Extras extras;
  // The slot takes the address of this local record, so the rows read and write it directly. It
  // has to be set before the first request for one of them.
  gdv::extension_slot(drive.state()) = &extras;

  drive.set(ParId::SpeedGain, 2.5);
  EXPECT_EQ(drive.read(ParId::SpeedGain), 2.5);
  // The monitor is pointed at the new ParID before the value is written, so -7 must arrive through
  // the cyclic data without a read request.
  drive.set(ParId::MonitorParId, 2000);
  drive.set(ParId{2000}, -7);
  EXPECT_EQ(drive.from_drive.monitor.axis.position, -7);
}

/// Requests for ParIDs that exist, with values that sit on edges or name other ParIDs.
class Fuzzer {
 public:
  explicit Fuzzer(DriveBench& drive, unsigned seed) : drive_{drive}, random_{seed} {
    for (const DfbParInfo& row : dfb_parameters) {
      // The function blocks are created before the search below, so that their ParIDs can be found
      // as well. A refused creation does no harm here, hence the ignored result.
      static_cast<void>(drive.poke(ParId::CreateFunctionBlock, dfb_par_id(row.par, 0)));
    }
    // The counter is wider than 16 bits on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would not end.
    for (unsigned number = 0; number <= 0xFFFF; ++number) {
      const auto id = static_cast<ParId>(number);
      if (drive.parameters.find(drive.state(), id)) ids_.push_back(id);
    }
  }

  void send_request() {
    Block data(random_() % 2 == 0 ? 6 : 252);
    // The step is drawn anew in each round, so values also land on offsets that are not multiples
    // of four. The first eight bytes get edge values, the rest plain random words.
    for (std::size_t at = 0; at < data.size(); at += random_() % 2 == 0 ? 2 : 4) {
      store_le(data, at, at < 8 ? value() : static_cast<std::uint32_t>(random_()));
    }
    // After a step of 2 the second value has overwritten the upper half of the first, so the first
    // four bytes get a whole value again.
    store_le(data, 0, value());
    // The cyclic data change along with the requests, one byte at a time. The cast keeps the low
    // byte, so 260 becomes 4.
    drive_.to_drive.user_data[random_() % basic_cyclic_data_size] =
        static_cast<std::uint8_t>(value());
    // About one request in eight reads. The size decides the channel: 6 bytes go through the
    // service channel, 252 through the mailbox.
    drive_.request(random_() % 8 == 0 ? RequestKind::Read : RequestKind::Write, pick(ids_), data,
                   data.size() == 6 ? Channel::Service : Channel::Mailbox);
  }

 private:
  template <class Values>
  auto pick(const Values& values) -> typename Values::value_type {
    // The values must not be empty, as the remainder of a division by zero is undefined.
    return values[random_() % values.size()];
  }

  // One draw in five each gives an edge integer, the bits of an edge float or an existing ParID,
  // which matters for parameters that name another one, such as the monitor's. The remaining two
  // in five give 0 to 11, which suit indices and modes.
  std::uint32_t value() {
    using Real = std::numeric_limits<float>;
    constexpr std::array<std::uint32_t, 9> words{0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 255, 258,
                                                 259,        260,        261,        1000};
    constexpr std::array reals{0.001f,           1.0f,         -1.0f,           1e5f,
                               Real::max(),      -Real::max(), Real::epsilon(), Real::infinity(),
                               Real::quiet_NaN()};
    switch (random_() % 5) {
      case 0: return pick(words);
      case 1: return gdv::to_word(pick(reals));
      case 2: return gdv::to_word(pick(ids_));
      default: return random_() % 12;
    }
  }

  DriveBench& drive_;
  std::mt19937 random_;
  std::vector<ParId> ids_;
};

TEST(Kernel, NoRequestCrashesOrHangsTheDrive) {
  // The plants are declared outside the loop, so they outlive each bench that points to them and
  // carry their state from one seed to the next.
  host::ServoPlant servo;
  host::StepperPlant stepper{{.second_encoder = {GdvIfType::Encoder16}}};
  const std::vector<host::Plant*> plants[] = {{}, {&servo}, {&stepper}};
  for (unsigned seed = 0; seed < 9; ++seed) {
    // The remainder spreads nine seeds evenly: three runs each without a plant, with the servo and
    // with the stepper.
    DriveBench drive{{.axes = 2, .plants = plants[seed % 3]}};
    drive.make_ready();
    Fuzzer fuzzer{drive, seed};
    for (int i = 0; i < 10000; ++i) fuzzer.send_request();
    // A crash or a hang ends the test by itself. This read adds that the drive still answers
    // correctly after 10000 requests.
    EXPECT_EQ(drive.read(ParId::ConstantOne), 1);
  }
}

}  // namespace
}  // namespace kvx10::test
