// MC_QX_ReadParID, MC_QX_WriteParID and their text variants.

#include <kvx10/mc/par_id_access.hpp>

#include "frame/transfer/read_write_par_id.hpp"

using namespace kvx10;
using namespace kvx10::mc;

void MC_QX_ReadParID(MC_QX_ReadParID_typ* fb) {
  constexpr ParIdAccess access{.id = FbId::ReadParID, .action = actions::read_par_id};
  // The four blocks share ReadWriteParID and differ in the access record they pass: the id, the
  // action and, for both writes, waits_for_setup.
  if (is_awake(fb)) ReadWriteParID(*fb, access);
}

void MC_QX_WriteParID(MC_QX_WriteParID_typ* fb) {
  constexpr ParIdAccess access{
      .id = FbId::WriteParID, .action = actions::write_par_id, .waits_for_setup = true};
  if (is_awake(fb)) ReadWriteParID(*fb, access);
}

void MC_QX_ReadParIDText(MC_QX_ReadParIDText_typ* fb) {
  constexpr ParIdAccess access{.id = FbId::ReadParIDText, .action = actions::read_par_id_text};
  if (!is_awake(fb)) return;
  ReadWriteParID(*fb, access);
  // Without Done the text is emptied after the pass, so that the result of an earlier read does
  // not stand beside a running or failed one.
  if (!fb->Done) set_text(fb->DataText, "");
}

void MC_QX_WriteParIDText(MC_QX_WriteParIDText_typ* fb) {
  constexpr ParIdAccess access{
      .id = FbId::WriteParIDText, .action = actions::write_par_id_text, .waits_for_setup = true};
  if (is_awake(fb)) ReadWriteParID(*fb, access);
}
