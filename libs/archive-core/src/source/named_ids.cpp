// named_ids.cpp - resolving the named properties item reading needs, once per open archive.
#include "resolve_named_ids.hpp"

namespace archive {

// Looks up a fixed set of named properties and stores each answer in its own field of one
// NamedIds. The key is a property set name, a space and a hexadecimal id, and must be spelt as the
// map expects. Answers are stored as they come, with no check here.
NamedIds resolve_named_ids(const pff::NamedPropertyMap& map) {
  NamedIds ids;
  ids.appointment_start = map.get("PSETID_Appointment 0x820D");
  ids.appointment_end = map.get("PSETID_Appointment 0x820E");
  ids.location = map.get("PSETID_Appointment 0x8208");
  ids.all_day = map.get("PSETID_Appointment 0x8215");
  ids.recurring = map.get("PSETID_Appointment 0x8223");
  ids.task_start = map.get("PSETID_Task 0x8104");
  ids.task_due = map.get("PSETID_Task 0x8105");
  ids.percent_complete = map.get("PSETID_Task 0x8102");
  ids.task_complete = map.get("PSETID_Task 0x811C");
  ids.email1_address = map.get("PSETID_Address 0x8083");
  ids.email2_address = map.get("PSETID_Address 0x8093");
  ids.email3_address = map.get("PSETID_Address 0x80A3");
  ids.one_off_members = map.get("PSETID_Address 0x8054");
  return ids;
}

}  // namespace archive
