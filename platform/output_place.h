// Where zefunpack makes its files, for the options of its command line:
// beneath a directory held open instead of the current one, and whether a
// file already at a name is kept. Built by the backends whose programs take
// options (platform_config.h: command_line_options).
#pragma once

#include "stream.h"

// From now on the names given to create_beside, check_beside, same_file and
// messages_go_to are taken beneath the directory at path, opened here once
// and held. 0 or the error code for report_error.
int make_files_in(const char* path);
// From now on create_beside refuses a name where anything exists, and a
// file that appears there while the new one is written is kept too:
// refuse_exists ("File exists").
void keep_existing_files();
// What create_beside(path) would fail with, nothing created: 0 or the code
// for report_error.
int check_beside(const char* path);
