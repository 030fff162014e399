// MC_QX_GetParIDInfo

#include <kvx10/mc/par_id_access.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_GetParIDInfo_typ;

enum class State : std::uint8_t { Idle = 0, Ask = 10, Finished = 20 };

constexpr BlockKind<> kind{.id = FbId::GetParIDInfo, .finished = State::Finished};

/// What the NC manager answers for a ParID that it has no description of.
constexpr std::uint16_t undescribed = 0xFFFF;

Step start(Instance& fb) {
  if (fb.ParID == ParId::None) return fail(ErrorCode::InvalidInput);
  fb.ParIDValue = fb.ParID;
  return go_to(State::Ask).traced();
}

Step ask(Instance& fb, const McList& list) {
  ParIdInfoRequest request{.par_id = fb.ParIDValue};
  const NcStatus status = GetParIDInfo(list, request, kind.id);
  if (status == NcStatus::Busy) return retry();
  if (status != NcStatus::Ok || is_one_of(undescribed, request.data_type, request.length)) {
    return fail(ErrorCode::InvalidInput);
  }
  const ParTypeWord type = ParTypeWord::from_word(request.data_type);
  fb.DataLengthValue = request.length;
  fb.DataTypeValue = type == ParType::Bytes
                         ? ParTypeWord::byte_string(static_cast<std::uint8_t>(request.length))
                         : type;
  return done();
}

Step pass(Instance& fb) {
  const McList* list = the_library.p_mc_list;
  if (list == nullptr) return fail(ErrorCode::AxisInitFailed);
  return is_in(fb, State::Idle) ? start(fb) : ask(fb, *list);
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_GetParIDInfo(MC_QX_GetParIDInfo_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  fb->DataType = fb->Done ? fb->DataTypeValue : kvx10::ParTypeWord{};
  fb->DataLength = fb->Done ? fb->DataLengthValue : 0;
}
