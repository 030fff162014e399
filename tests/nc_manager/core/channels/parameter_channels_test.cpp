// Drives that do not answer on their parameter channels.

#include <gmock/gmock.h>

#include <kvx10/gdv_config.hpp>

#include "core/channels/acyclic.hpp"
#include "core/records/records.hpp"
#include "support/manager_bench.hpp"

namespace kvx10::test {
namespace {

struct ParameterChannels : ManagerTest {
  // nc_object holds an untyped pointer, so the cast is right only once the manager has put its
  // object there. Call this after start().
  static nc::NcMod& module_of(KVX10AXIS_typ& axis) {
    return static_cast<nc::NcObj*>(axis.nc_object.get())->mod();
  }
};

/// The software drive stops serving its exchange records while it is in place.
class FrozenSoftwareDrive {
 public:
  explicit FrozenSoftwareDrive(GdvNcCfg& config) : config_{config} {
    // An empty function takes the place of the real one, not a null pointer, so the field can
    // still be called. The destructor puts the old function back.
    running_ = std::exchange(config_.cyclic, [] {});
  }
  ~FrozenSoftwareDrive() { config_.cyclic = running_; }
  FrozenSoftwareDrive(const FrozenSoftwareDrive&) = delete;
  FrozenSoftwareDrive& operator=(const FrozenSoftwareDrive&) = delete;

 private:
  GdvNcCfg& config_;
  GdvNcCfg::CyclicFunction running_ = nullptr;
};

TEST_F(ParameterChannels, AnUnansweredCyclicWriteTimesOutAfterTwentyCycles) {
  start();
  std::int32_t value = 0;
  {
    const FrozenSoftwareDrive frozen{*allocate<GdvNcCfg>({0x8000, 0xFFFF, 0xFFF0, 1})};
    EXPECT_FALSE(service(ax1, actions::write_par_id, ParId::StopEventMinTime, &value));
  }
  // The additional information is the time waited in microseconds: 20 cycles of 2000 make 40,000.
  // The drive is already running again here, as the freeze ended with its block.
  EXPECT_EQ(take_errors(ax1), only(ErrorCode::CyclicWriteTimeout, 40'000, ParId::StopEventMinTime));
}

TEST_F(ParameterChannels, AnUnansweredAcyclicReadIsRepeatedWithItsSequenceNumber) {
  use_emulated_drives();
  start();
  drive().requests.clear();
  // No repeat gets an answer either, so the read has to use up all its retries.
  drive().faults.lost_acyclic_answers = host::forever;
  nc::NcMod& mod = module_of(ax1);
  ErrorRecord error;
  EXPECT_EQ(nc::acyc_read<std::uint16_t>(mod, error, ParId::BootState, {.retries = 2}),
            std::nullopt);
  EXPECT_EQ(error.number, ErrorCode::AcyclicReadTimeout);
  // The timeout is counted in ticks, and the error gives it in microseconds.
  EXPECT_EQ(error.info, mod.acyclic.timeout * platform::tick_length_us);

  const std::vector<host::DriveRequest> reads = drive().reads_of(ParId::BootState);
  // Two retries come on top of the first request, which makes three.
  ASSERT_EQ(reads.size(), 3U);
  for (const host::DriveRequest& read : reads) {
    EXPECT_EQ(read.route, host::DriveRequest::Route::Acyclic);
    // A repeat must carry the number of the first request and not take a new one.
    EXPECT_EQ(read.sequence, reads.front().sequence);
  }
}

}  // namespace
}  // namespace kvx10::test
