/*
 * Calls the diagnostics service as its host does, with numbered actions and requests written as
 * XML elements, and reads the answers with expat, so that a malformed answer fails the test that
 * reads it. A test fills `request` and calls act, which prepares the record and leaves ident and
 * action in `pending`; a callback in the controller's cycle makes the call, while act runs the
 * controller until it is served and then copies the texts out. start_host has to come before the
 * first act, as it installs that callback.
 */
#include <cstring>
#include <expat.h>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <kvx10/diagnostics.hpp>
#include <kvx10/nc_services.hpp>
#include <kvx10/platform/address_windows.hpp>
#include <kvx10/platform/nc_service.hpp>
#include <kvx10/traces.hpp>

#include "support/trace_rig.hpp"

namespace kvx10::test {
namespace {

/// An element of an answer, as a conforming parser reads it.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;

  // A missing attribute gives a text that shows up in a failed comparison instead of an exception;
  // it is static so that the returned reference stays valid.
  const std::string& operator[](const std::string& attribute) const {
    static const std::string missing = "(missing)";
    const auto found = attributes.find(attribute);
    return found != attributes.end() ? found->second : missing;
  }
};

/// The elements in document order; empty, with a failure, when the text is no XML.
std::vector<Element> parse(std::string_view text) {
  std::vector<Element> elements;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &elements);
  // expat takes a plain function pointer, so the lambda captures nothing and gets the vector
  // through the user data. The attributes come as name and value in turn, ended by a null pointer.
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** atts) {
    Element element{name, {}};
    for (std::size_t i = 0; atts[i] != nullptr; i += 2) element.attributes[atts[i]] = atts[i + 1];
    static_cast<std::vector<Element>*>(data)->push_back(std::move(element));
  });
  // The 1 marks the text as complete, so an element left open or an empty text counts as an error.
  // The parser is freed before the result is looked at, which covers both ways out.
  const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != 0;
  XML_ParserFree(parser);
  if (!parsed) {
    ADD_FAILURE() << "no XML: " << text;
    return {};
  }
  return elements;
}

std::vector<Element> named(const std::vector<Element>& elements, const std::string& name) {
  std::vector<Element> found;
  for (const Element& element : elements) {
    if (element.name == name) found.push_back(element);
  }
  return found;
}

struct Answer {
  DgxStatus status = DgxStatus::Busy;
  std::string text;
  std::string errors;

  [[nodiscard]] std::vector<Element> elements() const { return parse(text); }
  // Gives the number of the first record. Use it where an error list is expected: without one the
  // text is empty, and parse records a failure before None is returned.
  [[nodiscard]] ErrorCode error() const {
    const auto records = named(parse(errors), "ErrorRecord");
    return records.empty()
               ? ErrorCode::None
               : ErrorCode{static_cast<std::uint16_t>(std::stoul(records[0]["Number"]))};
  }
};

/// Plays the diagnostics host: calls the frame from a task of the controller, as the host does.
struct Diagnostics : TraceRig {
  DiagnosticsEntry frame = nullptr;
  DgxActionRecord record{};
  std::string request;
  /// The request length that the host states, when not the text's own.
  std::optional<std::uint32_t> stated_request_length;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> pending;  ///< Ident and action.

  // Installs the callback that stands for the host. It asks for the entry in each cycle until it
  // gets one, and then makes at most one call per cycle; two cycles are run so that the entry is
  // there before the first act.
  void start_host() {
    make_both_ready();
    each_cycle([this] {
      if (frame == nullptr) {
        void* entry = nullptr;
        if (platform::ncalloc(0x8FFF, 0xFFFF, 0xFFFF, 0xE000, entry) == platform::status::ok) {
          frame = reinterpret_cast<DiagnosticsEntry>(entry);
        }
      }
      if (frame == nullptr || !pending) return;
      frame(pending->first, pending->second, &record);
      pending.reset();
    });
    run_cycles(2);
    ASSERT_NE(frame, nullptr);
  }

  // Takes a bare number, for ids outside the enumeration and for an action combined with
  // release_answer.
  Answer act(std::uint32_t action, std::uint32_t ident = 0) {
    // A new record drops the answer pointers of the last call, so a release reaches the service
    // without them. The address stored next points into `request`, which must stay unchanged until
    // the call has been served.
    record = {.status = DgxStatus::Busy};
    record.request = request.empty() ? 0 : platform::encode_address(request.data());
    record.request_length =
        stated_request_length.value_or(static_cast<std::uint32_t>(request.size()));
    pending = {ident, action};
    // If the 5 s run out, the test is marked as failed but goes on, with an answer whose status is
    // still Busy.
    EXPECT_TRUE(run_until([&] { return !pending && record.status != DgxStatus::Busy; }, 5s));
    Answer answer{.status = record.status};
    if (record.answer) answer.text.assign(record.answer.get(), record.answer_length);
    if (record.error_list) answer.errors.assign(record.error_list.get(), record.error_list_length);
    return answer;
  }

  Answer act(DgxAction action, std::uint32_t ident = 0) {
    return act(to_underlying(action), ident);
  }

  // Needs the object list to have been built. The ident is written in hexadecimal. The 0 for an
  // unknown name comes with a recorded failure, because AxisInfo takes 0 as a request for all
  // axes.
  std::uint32_t ident_of(const std::string& name) {
    for (const Element& object : named(act(DgxAction::ObjectList).elements(), "NcObject")) {
      if (object["Name"] == name)
        return static_cast<std::uint32_t>(std::stoul(object["Ident"], nullptr, 16));
    }
    ADD_FAILURE() << "no object " << name;
    return 0;
  }

  // The callback is run in each cycle, so the flag lets it enter the error once and return at once
  // afterwards. It is shared because the callback may outlive this function; `structure` is held
  // by reference and has to exist when the first of the two cycles runs.
  void enter_error(KVX10AXIS_typ& structure, ErrorCode number, std::uint32_t info = 0) {
    auto entered = std::make_shared<bool>(false);
    each_cycle([&structure, entered, number, info] {
      if (std::exchange(*entered, true)) return;
      void* entry = nullptr;
      ASSERT_EQ(platform::ncalloc(ncalloc_requests::enter_error.interface_word,
                                  ncalloc_requests::enter_error.node_word,
                                  ncalloc_requests::enter_error.type,
                                  ncalloc_requests::enter_error.code, entry),
                platform::status::ok);
      const ErrorRecord error{.number = number, .info = info};
      reinterpret_cast<EnterErrorEntry>(entry)(nullptr, &structure, &error);
    });
    run_cycles(2);
  }

  /// What `ncalloc` hands out, asked for in a task as a module would.
  void* allocate(NcallocRequest request) {
    // Shared with the callback, which may still run after this function has returned. The status
    // of ncalloc is dropped, so the caller has to check the pointer for null.
    auto result = std::make_shared<void*>(nullptr);
    auto asked = std::make_shared<bool>(false);
    each_cycle([request, result, asked] {
      if (std::exchange(*asked, true)) return;
      static_cast<void>(platform::ncalloc(request.interface_word, request.node_word, request.type,
                                          request.code, *result));
    });
    run_cycles(2);
    return *result;
  }

  std::size_t modules_ending_in(std::string_view suffix) {
    std::size_t count = 0;
    for (const auto& module : plc().modules()) count += module.name().ends_with(suffix);
    return count;
  }
};

TEST_F(Diagnostics, TheListTheAxesAndTheirErrorsAreShownNewestFirst) {
  start_host();
  move_ax1(100, 500);
  run_for(1s);
  enter_error(ax1, ErrorCode::InvalidInput, 7);
  enter_error(ax1, ErrorCode{32231});

  EXPECT_EQ(act(DgxAction::ObjectList).error(), ErrorCode::DgxObjectListMissing);
  const auto built = act(DgxAction::BuildObjectList);
  ASSERT_EQ(built.status, DgxStatus::Done) << built.errors;
  const auto list = built.elements();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0]["NcObjNum"], "2");
  EXPECT_EQ(list[0]["NcObjErrorListLen"], "20");
  const auto objects = named(list, "NcObject");
  ASSERT_EQ(objects.size(), 2U);
  EXPECT_EQ(objects[0]["Name"], "Ax1");
  EXPECT_EQ(objects[0]["InterfaceType"], "GDV");
  EXPECT_EQ(objects[0]["HwNameDrive"], "KORVEX GDV");
  EXPECT_EQ(objects[1]["NodeNumber"], "2");

  const std::uint32_t ident = ident_of("Ax1");
  const auto info = named(act(DgxAction::AxisInfo, ident).elements(), "Status");
  ASSERT_EQ(info.size(), 1U);
  EXPECT_EQ(info[0]["Position"], "1000");
  EXPECT_EQ(info[0]["HomingOK"], "1");
  EXPECT_EQ(info[0]["Alarm"], "1");
  const Answer all = act(DgxAction::AxisInfo);
  // With ident 0 the answer holds one element per axis side by side, which is no XML document
  // until a single root encloses them.
  EXPECT_EQ(named(parse("<all>" + all.text + "</all>"), "DGX_Motion_AxisInfo").size(), 2U);

  const auto errors = named(act(DgxAction::ErrorList, ident).elements(), "ErrorRecord");
  ASSERT_GE(errors.size(), 2U);
  EXPECT_EQ(errors[0]["Number"], "32231");
  // A quotation mark in the parsed value shows that the service escaped it: written raw, it would
  // have ended the attribute.
  EXPECT_NE(errors[0]["Text_Number"].find('"'), std::string::npos) << errors[0]["Text_Number"];
  EXPECT_EQ(errors[1]["Number"], "29217");
  EXPECT_FALSE(errors[0]["Time"].empty());
  EXPECT_EQ(errors[0]["Acknowledged"], "0");

  EXPECT_EQ(act(DgxAction::AxisInfo, 12345).error(), ErrorCode::DgxObjectIdentInvalid);
  EXPECT_EQ(act(13).error(), ErrorCode::DgxActionIdInvalid);
  const auto basic = named(act(DgxAction::BasicInfo).elements(), "DGX_Motion_BasicInfo");
  ASSERT_EQ(basic.size(), 1U);
  // This counts axes and not errors: both errors were entered on Ax1.
  EXPECT_EQ(basic[0]["AxesInError"], "1");
  EXPECT_EQ(basic[0]["ParTraceQxModName"], "-");
}

TEST_F(Diagnostics, TheServiceRunsATraceOfItsOwnFromAConfigurationItWasGiven) {
  start_host();
  std::string document =
      "<Trace>\n<Configuration Type=\"PARID\" Active=\"true\">\n"
      "<Sampling SamplingTime=\"0.001\" TracingTime=\"0.1\">\n"
      "<Trigger Delay=\"0\" Threshold=\"0\" Window=\"0\" Condition=\"ncOFF\" NetTriggerDelay=\"0\" "
      "/>"
      "\n</Sampling>\n<Channels>\n<Channel Traced=\"True\" NcObject=\"Ax1\" ID=\"113\" />\n"
      "<Channel Traced=\"True\" NcObject=\"Ax2\" ID=\"113\" />\n</Channels>\n</Configuration>\n"
      "</Trace>";
  // The request passes memory by its address, so `document` has to live until the action is done.
  // The bare & in the file name is not valid XML; the request is accepted all the same, and the
  // module has to carry it escaped for the parser to return A&B.
  request = "<DGX_Motion_CreateParTraceConfig FileName=\"A&B\" QxModName=\"webcfg\" DataLen=\"" +
            std::to_string(document.size()) + "\" DataAddress=\"" +
            std::to_string(platform::encode_address(document.data())) + "\" />";
  ASSERT_EQ(act(DgxAction::CreateTraceConfiguration).status, DgxStatus::Done);
  const auto module = plc().module("webcfg");
  ASSERT_TRUE(module);
  EXPECT_EQ(named(parse(module->text()), "FileDescription")[0]["Name"], "A&B");

  // Creating the configuration only stores it as a module; a start needs the load that follows.
  EXPECT_EQ(act(DgxAction::StartTrace).error(), ErrorCode::DgxNoTraceConfiguration);
  request = "<DGX_Motion_LoadParTraceConfig QxModName=\"webcfg\" />";
  ASSERT_EQ(act(DgxAction::LoadTraceConfiguration).status, DgxStatus::Done);
  request.clear();
  auto& status = add(MC_QX_ReadParTraceStatus, {.Enable = true});
  ASSERT_EQ(act(DgxAction::StartTrace).status, DgxStatus::Done);
  run_cycles(3);
  EXPECT_EQ(status.TraceStatus, TraceState::TakenByDiagnostics);
  EXPECT_EQ(execute(MC_QX_ParTrace, {.Command = ParTraceCommand::Start}),
            Outcome::failed(ErrorCode::CommandNotPossibleNow));
  EXPECT_EQ(act(DgxAction::StartTrace).error(), ErrorCode::DgxTraceAlreadyStarted);
  EXPECT_EQ(
      named(act(DgxAction::TraceInfo).elements(), "DGX_Motion_ParTraceInfo")[0]["TraceStatus"],
      "1");
  // The trace ends by itself after its TracingTime of 0.1 s, well inside the 5 s allowed, and
  // leaves one module with this ending.
  ASSERT_TRUE(run_until([&] { return modules_ending_in("$j") == 1; }, 5s));
  run_cycles(5);
  const auto trace_info = named(act(DgxAction::TraceInfo).elements(), "DGX_Motion_ParTraceInfo");
  EXPECT_EQ(trace_info[0]["TraceStatus"], "0");
  EXPECT_EQ(trace_info[0]["QxModName"], "webcfg");
  EXPECT_EQ(status.TraceStatus, TraceState::Idle);

  ASSERT_EQ(act(DgxAction::SaveNetworkTrace).status, DgxStatus::Done);
  EXPECT_EQ(modules_ending_in("$h"), 1U);
}

TEST_F(Diagnostics, HostileRequestsFailWithAnErrorListAndCreateNoModule) {
  start_host();
  const std::size_t modules = plc().modules().size();
  const std::string far = std::to_string(0xFFFFFF00U);
  const std::string beyond_32_bits = std::to_string(0xFFFFF000U);
  // Memory that may be read, named by a number that only its low 32 bits make an address of.
  static const std::array<char, 128> readable{};
  // Cut to 32 bits this would be the address of `readable`, so the request is refused only if the
  // number is judged in full.
  const std::string readable_plus_2_32 =
      std::to_string(std::uint64_t{platform::encode_address(readable.data())} + (1ULL << 32));
  // Some rows narrow each other down. A length of 10241 is refused as such, while 10000 gets as
  // far as the address check: from 0xFFFFF000 it would run 5904 bytes past the 32-bit range. The
  // length 4294967396 is 2^32 + 100 and would turn into the 100 of other rows if it were cut to 32
  // bits.
  const std::vector<std::pair<std::string, ErrorCode>> cases = {
      {"", ErrorCode::DgxInputAddressZero},
      {"no element at all", ErrorCode::DgxNoElement},
      {"<Other QxModName=\"a\" />", ErrorCode::DgxFirstElementInvalid},
      {"<DGX_Motion_CreateParTraceConfig FileName=\"f\" QxModName=\"abcdefghijk\" DataLen=\"1\" "
       "DataAddress=\"1\" />",
       ErrorCode::DgxModuleNameTooLong},
      {"<DGX_Motion_CreateParTraceConfig FileName=\"f\" QxModName=\"m\" DataLen=\"10241\" "
       "DataAddress=\"1\" />",
       ErrorCode::DgxDataLengthInvalid},
      {"<DGX_Motion_CreateParTraceConfig FileName=\"f\" QxModName=\"m\" DataLen=\"100\" "
       "DataAddress=\"" +
           far + "\" />",
       ErrorCode::DgxDataAddressInvalid},
      {"<DGX_Motion_CreateParTraceConfig FileName=\"f\" QxModName=\"m\" DataLen=\"10000\" "
       "DataAddress=\"" +
           beyond_32_bits + "\" />",
       ErrorCode::DgxDataAddressInvalid},
      {"<DGX_Motion_CreateParTraceConfig FileName=\"f\" QxModName=\"m\" DataLen=\"4294967396\" "
       "DataAddress=\"12\" />",
       ErrorCode::DgxDataLengthInvalid},
      {"<DGX_Motion_CreateParTraceConfig FileName=\"f\" QxModName=\"m\" DataLen=\"100\" "
       "DataAddress=\"" +
           readable_plus_2_32 + "\" />",
       ErrorCode::DgxDataAddressInvalid},
      {"<DGX_Motion_CreateParTraceConfig FileName=\"f\" QxModName=\"m\" DataLen=\"100\" "
       "DataAddress=\"12 or so\" />",
       ErrorCode::DgxDataAddressInvalid},
      {"<DGX_Motion_CreateParTraceConfig FileName=\"f\" QxModName=\"m\" DataLen=\"100\" "
       "DataAddress=\"12\" />",
       ErrorCode::DgxDataAddressInvalid},
      {"<DGX_Motion_CreateParTraceConfig FileName=\"f\" QxModName=\"m\" DataLen=\"1\" "
       "DataAddress=\"1\" /",
       ErrorCode::DgxDataAddressInvalid},
      {"<DGX_Motion_CreateParTraceConfig FileName=\"f QxModName=\"m\" />",
       ErrorCode::DgxModuleNameMissing},
  };
  for (const auto& [text, error] : cases) {
    request = text;
    const Answer answer = act(DgxAction::CreateTraceConfiguration);
    EXPECT_EQ(answer.status, DgxStatus::Error) << text;
    EXPECT_EQ(answer.error(), error) << text;
  }
  request = "<DGX_Motion_DefineExitFunction PtrFunction=\"1\" PtrFunctionPar=\"1\" />";
  // Here the address is given and the length is 0. The empty request further down has both at zero
  // and gets the address error, so the address is judged first.
  stated_request_length = 0;
  EXPECT_EQ(act(DgxAction::DefineExitFunction).error(), ErrorCode::DgxInputLengthZero);
  stated_request_length.reset();
  request.clear();
  EXPECT_EQ(act(DgxAction::DefineExitFunction).error(), ErrorCode::DgxInputAddressZero);
  EXPECT_EQ(plc().modules().size(), modules);

  // The fixed seed makes each run send the same requests, so a failure can be repeated. Even
  // unchanged, the request names a module that does not exist, so an error is the expected end
  // whichever characters are replaced.
  std::mt19937 random{25};
  const std::string valid = "<DGX_Motion_LoadParTraceConfig QxModName=\"nothere\" />";
  for (int round = 0; round < 1000; ++round) {
    request = valid;
    for (int change = 0; change < 3; ++change) {
      request[random() % request.size()] = static_cast<char>(random() % 128);
    }
    const Answer answer = act(DgxAction::LoadTraceConfiguration);
    EXPECT_EQ(answer.status, DgxStatus::Error);
    // Called for its check alone: parse fails the test if the error list is no XML.
    parse(answer.errors);
  }
  EXPECT_EQ(plc().modules().size(), modules);
}

TEST_F(Diagnostics, WithoutTheClockEveryActionAnswersTheErrorAndTheLogbookSaysWhyOnce) {
  // The start is split in two because the clock function has to be hidden before the libraries
  // start.
  switch_controller_on(host::Start::PlatformOnly);
  plc().hide_symbol("_siosClockGetTime");
  plc().start_libraries();
  ASSERT_TRUE(plc().run_until_axes_ready());
  start_host();
  for (const DgxAction action : {DgxAction::BuildObjectList, DgxAction::TraceInfo}) {
    const Answer answer = act(action);
    EXPECT_EQ(answer.status, DgxStatus::Error);
    EXPECT_EQ(answer.error(), ErrorCode::DgxFunctionMissing);
  }
  // Two actions have failed by now, yet the message may stand in the logbook just once.
  std::size_t logged = 0;
  for (const auto& entry : plc().log()) logged += entry.text == "DGX Motion: siosClockGetTime()";
  EXPECT_EQ(logged, 1U);
  EXPECT_TRUE(plc().logged("DGX Motion: YR function missing"));
}

// Globals, as the exit function is a plain function that receives one number and has no other way
// to report to the test.
std::uint32_t exit_calls = 0;
std::uint32_t exit_argument = 0;

extern "C" void record_exit(std::uint32_t argument) {
  ++exit_calls;
  exit_argument = argument;
}

TEST_F(Diagnostics, AnExitFunctionOfALoadedModuleIsCalledOnceAtTheExit) {
  start_host();
  const auto word = [](auto* address) {
    return std::to_string(platform::encode_address(reinterpret_cast<const void*>(address)));
  };
  int data = 0;
  // The address of a variable is no function of a loaded module and is refused. The two refusals
  // after it are for a missing argument and for an ident other than 0; none of the three may leave
  // an exit function behind, as the count at the end shows.
  request =
      "<DGX_Motion_DefineExitFunction PtrFunction=\"" + word(&data) + "\" PtrFunctionPar=\"77\" />";
  EXPECT_EQ(act(DgxAction::DefineExitFunction).error(), ErrorCode::DgxExitFunctionMissing);
  request = "<DGX_Motion_DefineExitFunction PtrFunction=\"" + word(&record_exit) + "\" />";
  EXPECT_EQ(act(DgxAction::DefineExitFunction).error(), ErrorCode::DgxExitArgumentsMissing);
  request = "<DGX_Motion_DefineExitFunction PtrFunction=\"" + word(&record_exit) +
            "\" PtrFunctionPar=\"77\" />";
  EXPECT_EQ(act(DgxAction::DefineExitFunction, 5).error(), ErrorCode::DgxObjectIdentNotZero);
  ASSERT_EQ(act(DgxAction::DefineExitFunction).status, DgxStatus::Done);
  exit_calls = 0;
  restart();
  EXPECT_EQ(exit_calls, 1U);
  EXPECT_EQ(exit_argument, 77U);
}

TEST_F(Diagnostics, TheNetworkTraceIsSavedUnderATimeKeyAndTheLibrarysRecordStaysAsItWas) {
  start_host();
  auto& save = add(MC_QX_NetTrace,
                   {.Command = NetTraceCommand::Save, .Parameters = {.DatObj = target("net1")}});
  EXPECT_EQ(execute(save), Outcome::done());
  EXPECT_TRUE(plc().module("net1"));
  auto* record = static_cast<NetTraceGlobal*>(allocate(ncalloc_requests::network_trace));
  ASSERT_NE(record, nullptr);
  // Copied before the service saves its own trace, because this record is the one the library
  // hands out for the network trace. The comparison below goes byte by byte, so a change in any
  // field counts.
  const TraceStorage before = record->storage;
  ASSERT_EQ(act(DgxAction::SaveNetworkTrace).status, DgxStatus::Done);
  EXPECT_EQ(modules_ending_in("$h"), 1U);
  EXPECT_EQ(std::memcmp(&record->storage, &before, sizeof before), 0);
  // A second save of the block still sees its own outcome.
  EXPECT_EQ(execute(save), Outcome::done());
}

TEST_F(Diagnostics, MutatedRequestsEndCleanAndCreateNoModuleButTheOneNamed) {
  start_host();
  const std::string document =
      "<Trace>\n<Configuration Type=\"PARID\" Active=\"true\">\n<Sampling SamplingTime=\"0.001\" "
      "TracingTime=\"0.1\">\n</Sampling>\n<Channels>\n<Channel Traced=\"True\" NcObject=\"Ax1\" "
      "ID=\"113\" />\n</Channels>\n</Configuration>\n</Trace>";
  const std::string valid =
      "<DGX_Motion_CreateParTraceConfig FileName=\"f\" QxModName=\"m1\" DataLen=\"" +
      std::to_string(document.size()) + "\" DataAddress=\"" +
      std::to_string(platform::encode_address(document.data())) + "\" />";
  std::mt19937 random{6};
  for (int round = 0; round < 1000; ++round) {
    request = valid;
    for (int change = 0; change < 2; ++change) {
      request[random() % request.size()] = static_cast<char>(random() % 128);
    }
    // Counted anew in each round, because a changed request may still be valid and create a
    // module, for instance when the character hit lies in the file name. Only a request that fails
    // has to leave the number as it was.
    const std::size_t modules = plc().modules().size();
    const Answer answer = act(DgxAction::CreateTraceConfiguration);
    if (answer.status == DgxStatus::Error) {
      parse(answer.errors);
      EXPECT_EQ(plc().modules().size(), modules) << request;
    }
  }
}

TEST_F(Diagnostics, RepeatedAnswersAndTheirReleasesLeaveTheMemoryAsItWas) {
  start_host();
  // One full round comes before the measurement, so that memory which is taken once and then kept
  // is already part of the baseline.
  ASSERT_EQ(act(DgxAction::BuildObjectList).status, DgxStatus::Done);
  ASSERT_EQ(act(DgxAction::ErrorList).status, DgxStatus::Done);
  ASSERT_EQ(act(to_underlying(DgxAction::ErrorList) | release_answer).status, DgxStatus::Done);
  const std::size_t before = plc().memory_use().bytes;
  act(DgxAction::ErrorList);
  act(to_underlying(DgxAction::ErrorList) | release_answer);
  EXPECT_EQ(plc().memory_use().bytes, before) << "one round";
  act(DgxAction::BuildObjectList);
  EXPECT_EQ(plc().memory_use().bytes, before) << "a rebuild";
  // The list is rebuilt at rounds 0, 1000 and so on up to 9000, ten times in all, amid the answers
  // and releases. A block lost in each round would show up ten thousand times in the total.
  for (int round = 0; round < 10'000; ++round) {
    act(DgxAction::ErrorList);
    act(to_underlying(DgxAction::ErrorList) | release_answer);
    if (round % 1000 == 0) act(DgxAction::BuildObjectList);
  }
  EXPECT_EQ(plc().memory_use().bytes, before);
}

}  // namespace
}  // namespace kvx10::test
