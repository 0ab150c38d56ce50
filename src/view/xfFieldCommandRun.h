#pragma once
// Running a command a field's lookup or commands menu made ready: the job keeps them in its pending
// list, and the view runs the one whose menu id the user chose.
#include <string>

struct xfFieldCommand;
class xfFormatModel;

// The text a host command runs: its parameters given their values in the command, pre and post texts,
// then "<CMD>…</CMD><PRE>…</PRE><POST>…</POST>" (each part only when not empty) when it has a pre or
// post text, else the command alone.
[[nodiscard]] std::wstring xfFieldCommandText(const xfFieldCommand& command);

// Runs the pending command of the format's job with that menu id: a host command is submitted through
// the job (as a job of its own for start mode 0, in the running job for start mode 1); a link that is a
// web address opens on the desktop. 1 when something ran.
int xfExecuteFieldCommand(xfFormatModel& format, int id);
