#pragma once

namespace mipo {

// Starting the program when the user logs in, through the system's own per-user list of
// programs to start. Only an entry that this program wrote counts as its own: an entry of the
// same name that someone else made is never changed or removed.

// Whether the system will start the program at the next login, read from the system now.
bool autostart_enabled();

// Adds or removes the program's entry; answers whether the system now has it as asked. Never
// throws and logs nothing; a failure leaves everything as it was.
bool set_autostart(bool on);

}
