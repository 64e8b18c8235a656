// The path the running program was started from, as DOS 3 and later store it
// after the environment: the start-up code keeps a copy.
#pragma once

// Empty when DOS gave none (DOS 2).
const char* program_path();
