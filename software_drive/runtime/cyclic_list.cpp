#include "runtime/cyclic_list.hpp"

#include <utility>

namespace kvx10::gdv {

CyclicList::CyclicList(bool& has_elements) : has_elements_{&has_elements} {
  head_.next_ = head_.previous_ = &head_;
  *has_elements_ = false;
}

bool CyclicList::link(CycFctElement& element, Section section) {
  if (element.linked()) return false;
  CycFctElement* before = head_.previous_;
  while (before->section_ > section) before = before->previous_;  // The head counts as `Front`.

  element.section_ = section;
  element.previous_ = before;
  element.next_ = before->next_;
  element.next_->previous_ = &element;
  before->next_ = &element;
  *has_elements_ = true;
  return true;
}

void CyclicList::delete_cycsysfct(CycFctElement& element) {
  if (!element.linked()) return;
  if (visited_ == &element) visited_ = element.previous_;
  element.previous_->next_ = element.next_;
  element.next_->previous_ = element.previous_;
  element.next_ = nullptr;
  *has_elements_ = head_.next_ != &head_;
}

void CyclicList::execute_cycfctlist(GdvAxis& axis) {
  // An empty list has nothing to run, and no element whose last pass the count would have to pass.
  if (head_.next_ == &head_) return;
  ++pass_;
  for (visited_ = &head_; visited_->next_ != &head_;) {
    CycFctElement& element = *visited_->next_;
    visited_ = &element;
    if (element.function_ && std::exchange(element.last_pass_, pass_) != pass_) {
      element.function_(axis, element.owner_);
    }
  }
}

}  // namespace kvx10::gdv
