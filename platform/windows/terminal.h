// Whether a standard handle is an interactive console (a terminal), for
// hints that only a person at the keyboard needs.
#pragma once

bool sys_is_terminal(int handle);
