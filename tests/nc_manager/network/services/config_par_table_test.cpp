/*
 * Checks the configuration parameter tables at two levels: the reader that walks through the bytes
 * of one table, and the directory that assigns tables to nodes and channels when the manager
 * starts. The reader is fed plain buffers, while the directory goes through a whole start in a
 * configuration module.
 */
#include "network/services/config_par_table.hpp"

#include "support/manager_bench.hpp"

namespace kvx10::test {
namespace {

using host::Buffer;

TEST(ConfigParReader, StopsAtAParameterThatDoesNotFit) {
  const struct {
    Buffer rest;
    ErrorRecord error;
  } cases[] = {
      {{0, 0}, {}},
      {{6, 0, 0, 0, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0}, {{}, ErrorCode::ConfigParTooLong, 8}},
      {{6, 0, 0, 0, 1, 0, 1, 0}, {{}, ErrorCode::ConfigParOutsideSection}},
      {{6, 0, 0}, {{}, ErrorCode::ConfigParOutsideSection}},
  };
  for (const auto& [rest, error] : cases) {
    // One good parameter precedes each case: ID 5, version 0x3140 and length 2 as little-endian
    // words, then the data 0xAA 0xBB. Loaded as 32 bits, the two bytes give 0xBBAA.
    Buffer table{5, 0, 0x40, 0x31, 2, 0, 0xAA, 0xBB};
    for (const std::uint8_t byte : rest) table.push_back(byte);
    nc::ConfigParReader reader{table};
    const auto parameter = reader.next().value();
    EXPECT_EQ(parameter.version_from, 0x3140);
    EXPECT_EQ(load_le<std::uint32_t>(parameter.data), 0xBBAAU);
    EXPECT_FALSE(reader.next());
    // Once ended, the reader stays at its end, and the outcome still holds the first error.
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.outcome().error(), error);
  }
}

struct ConfigParDirectory : ManagerTest {};

TEST_F(ConfigParDirectory, ABadEntryIsAStartUpError) {
  using enum ErrorCode;
  use_emulated_drives();
  const auto section = [](std::uint8_t node, std::uint8_t channel, std::uint8_t offset,
                          std::uint8_t end_offset = 1) {
    return Buffer{0,          0, node, channel, offset, 0, 0, 0, 0, 0, 0, 0,
                  end_offset, 0, 0,    0,       5,      0, 0, 0, 0, 0, 0, 0};
  };
  // The node and channel errors carry the node as info: 5 for the node that does not exist, 1 for
  // channel 3 on node 1. The last buffer is twenty bytes of ones, four bytes fewer than a section
  // has here.
  const std::pair<Buffer, ErrorRecords> cases[] = {
      {section(1, 0, 16), {}},
      {section(5, 0, 22), {}},  // An empty table needs no drive.
      {section(5, 0, 16), only(ConfigParTableNodeUnknown, 5)},
      {section(1, 3, 16), only(ConfigParTableChannelInvalid, 1)},
      {section(1, 0, 23), only(ConfigParTableOffsetInvalid)},
      {section(1, 0, 16, 0), only(ConfigParDirectoryInvalid)},
      {Buffer(20, 1), only(ConfigParDirectoryInvalid)},
  };
  for (const auto& [directory, errors] : cases) {
    // The module list is replaced and not extended, so each start sees one directory.
    machine.modules = {host::make_nc_module("kvx10cfg", {NcModuleType::Configuration, 128},
                                            {directory, machine.configuration_data()})};
    power_on();
    EXPECT_EQ(take_errors(ax1), errors);
  }
}

}  // namespace
}  // namespace kvx10::test
