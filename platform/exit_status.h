// The exit statuses of both programs, each with what it tells a script: the
// one place they are written, for the programs and the stream layer alike.
#pragma once

// Done: every section written or every input processed, or help shown.
constexpr int status_ok = 0;
// An input cannot be opened or read; for zefunpack also an argument that
// matches no file. The run stops there.
constexpr int status_input_error = 1;
// zefpack: wrong arguments, or a remotefile that is refused. zefunpack: an
// unknown option or one without its value, --stdout to a terminal, or a
// --directory that cannot be opened; nothing is read.
constexpr int status_usage = 2;
// zefunpack --strict: an input without a section, or a section cut short or
// without its end line.
constexpr int status_incomplete = 3;
// An output was not made or not written whole: zefpack's section, or a
// file that zefunpack decodes.
constexpr int status_output_error = 4;
// Where several apply, 1 and 2 end the run at once; otherwise the highest
// is the status (4 before 3).
