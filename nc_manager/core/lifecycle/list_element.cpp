#include "core/lifecycle/list_element.hpp"

#include "core/allocation/allocation.hpp"
#include "core/platform/memory.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

using platform::RpsListElement;

RpsListElement*& chain_head() { return platform::GetRpsAnchorAddress(0)->first_list_element; }

bool chain_is_damaged() {
  const RpsListElement* first = chain_head();
  return first != nullptr && first->revision != RpsListElement::current_revision;
}

/// The link that points to the manager's element, or else the null at the end of the chain.
RpsListElement*& own_link() {
  RpsListElement** link = &chain_head();
  while (*link != nullptr && (*link)->software_id != nc_software_id) link = &(*link)->next;
  return *link;
}

RpsListElement* get_p_nc_list_ele() { return chain_is_damaged() ? nullptr : own_link(); }

}  // namespace

NcStatus provide_nc_list_ele() {
  if (chain_is_damaged()) return NcStatus::ListChainDamaged;
  RpsListElement*& link = own_link();
  if (link != nullptr) return NcStatus::Ok;

  auto* element = allocate<RpsListElement>();
  if (element == nullptr) return NcStatus::NoMemory;
  element->revision = RpsListElement::current_revision;
  element->software_id = nc_software_id;
  link = element;
  return NcStatus::Ok;
}

void publish(NcList& list) {
  RpsListElement& element = *own_link();
  element.nc_list = static_cast<kvx10::NcList*>(&list);
  element.public_status = &list.status;
  element.ncalloc_hw = ncalloc_hw;
  element.ncaccess_hw = ncaccess_hw;
  list.status.published = true;
}

NcStatus get_p_nc_list(NcList*& list) {
  if (chain_head() == nullptr) return NcStatus::ListChainEmpty;
  if (chain_is_damaged()) return NcStatus::ListChainDamaged;
  const RpsListElement* element = own_link();
  if (element == nullptr) return NcStatus::ManagerNotListed;
  if (element->ncalloc_hw == nullptr || element->nc_list == nullptr) return NcStatus::StartAborted;
  list = own(static_cast<kvx10::NcList*>(element->nc_list));
  return NcStatus::Ok;
}

void reset_nc_list_ele() {
  if (RpsListElement* element = get_p_nc_list_ele()) {
    *element = {element->revision, element->software_id, element->next};
  }
}

void withdraw_nc_list_ele() {
  if (RpsListElement* element = get_p_nc_list_ele()) {
    *element = {.revision = element->revision, .next = element->next};
  }
}

}  // namespace kvx10::nc
