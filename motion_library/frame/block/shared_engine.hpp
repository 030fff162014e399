// Lets blocks whose instances are laid out differently share one engine.
//
// The engine works on a record that has every member of every such block. A call copies into a
// zeroed record those that the instance has, runs the engine, and copies back all but the inputs.
#pragma once

/// For a function template with the parameters `to` and `from`: copies the member if both have it.
#define KVX10_COPY_MEMBER(name) \
  if constexpr (requires { to.name = from.name; }) to.name = from.name

namespace kvx10::mc {

/// `Record` has the static function templates `copy_inputs(to, from)` and `copy_state(to, from)`.
/// The variant comes by value, so that a block's call that does not come here need not lay it out
/// in memory.
template <class Record, class Fb, class Variant>
void run_shared_engine(void (&engine)(Record&, const Variant&), Fb& fb, Variant variant) {
  Record record;
  Record::copy_inputs(record, fb);
  Record::copy_state(record, fb);
  engine(record, variant);
  Record::copy_state(fb, record);
}

}  // namespace kvx10::mc
