// The functions that an axis runs every cycle for as long as they are needed: those of the drive
// function blocks, and system functions such as homing or a parameter sequence.
#pragma once

#include <cstdint>
#include <type_traits>

#include <kvx10/gdv/par_call.hpp>

namespace kvx10::gdv {

/// An entry of the list, embedded in its owner.
class CycFctElement {
 public:
  CycFctElement() = default;
  CycFctElement(const CycFctElement&) = delete;
  CycFctElement& operator=(const CycFctElement&) = delete;

  bool linked() const { return next_ != nullptr; }

  /// Chooses what the element runs, from now on. `Function` is a free function, a member of the
  /// owner or a lambda, and takes whichever it needs of `GdvAxis&` and `Owner&`.
  template <auto Function, class Owner>
  void run(Owner& owner) {
    owner_ = &owner;
    function_ = [](GdvAxis& axis, void* erased) {
      call<Function>(axis, *static_cast<Owner*>(erased), detail::ArgumentsOf<Function>{});
    };
  }

  /// Keeps the element's place in the list, but runs nothing.
  void idle() { function_ = nullptr; }

 private:
  friend class CyclicList;

  template <class Argument, class Owner>
  static Argument pick(GdvAxis& axis, Owner& owner) {
    if constexpr (std::is_same_v<std::remove_cvref_t<Argument>, GdvAxis>) {
      return axis;
    } else {
      return owner;
    }
  }

  template <auto Function, class Owner, class... A>
  static void call(GdvAxis& axis, Owner& owner, detail::ArgumentList<A...>) {
    detail::invoke<Function>(pick<A>(axis, owner)...);
  }

  CycFctElement* next_ = nullptr;
  CycFctElement* previous_ = nullptr;
  void (*function_)(GdvAxis&, void*) = nullptr;
  void* owner_ = nullptr;
  std::uint64_t last_pass_ = 0;
  std::uint8_t section_ = 0;
};

/// Runs the front system functions, the function blocks and the system functions, each in the
/// order of their entry. Any function may enter or remove any element, itself included. One that
/// lands behind the running one runs in the same cycle, but none runs twice in a cycle.
class CyclicList {
 public:
  /// Keeps `has_elements` true while an element is linked, so that a caller that finds it false
  /// need not look at the list itself.
  explicit CyclicList(bool& has_elements);

  /// Gives a function block its place; `CycFctElement::run` says what it does there.
  void enter_cycfct_el(CycFctElement& element) { link(element, Section::FunctionBlocks); }

  /// Enters a system function, unless its element is in the list already.
  template <auto Function, class Owner>
  void enter_cycsysfct(CycFctElement& element, Owner& owner) {
    if (link(element, Section::System)) element.run<Function>(owner);
  }

  template <auto Function, class Owner>
  void enter_cycsysfct_front(CycFctElement& element, Owner& owner) {
    if (link(element, Section::Front)) element.run<Function>(owner);
  }

  /// Does nothing for an element that is not in the list.
  void delete_cycsysfct(CycFctElement& element);

  void execute_cycfctlist(GdvAxis& axis);

 private:
  enum Section : std::uint8_t { Front, FunctionBlocks, System };

  bool link(CycFctElement& element, Section section);

  CycFctElement head_;                ///< Closes the ring.
  CycFctElement* visited_ = nullptr;  ///< Where a running pass goes on from.
  std::uint64_t pass_ = 0;
  bool* has_elements_;  ///< Behind what a walk reads, on the line that holds it.
};

}  // namespace kvx10::gdv
