#pragma once
// The environment's folders (za400EnvironmentControl::Get...Directory). Layout, every folder made when
// missing unless said otherwise:
//   installation folder  setting "DirectoryInstallazione" of the application's own section, or the
//                        program's own folder (not made)
//   component folder     installation folder [/<server release name>]; none when the release name is not a
//                        plain folder name (xfIsPlainFolderName)
//   work folder          <xfUserDataFolder>/ZOL Srl/Kestrav400 (the installation folder when that fails)
//   trace folder         <work>/TRACES, trace files trace<yyyy>-<mm>-<dd>.log (xfTrace.h)
//   Xml folder           <work>/Xml/<user>/<host without its port>: the host text up to its first ':', a
//                        bracketed address ("[::1]:4400") up to its "]"; an empty user or host leaves its
//                        level out; none (nothing made, and no Log, Notification or user profile file either)
//                        when the user or the host is not a plain folder name (xfIsPlainFolderName)
//   Log folder           <Xml>/Log, request log files (xfRequestLog.h)
//   user profile file    <Xml>/usrprf.xml (not made)
//   Notification folder  <Xml>/Notification
//   objects cache        <work>/ObjectsCache
//   Res folder           <xfMachineDataFolder>/ZOL Srl/Kestrav400/Res
//   temporary folder     the process temporary folder (xfTempNames.h)
// The maker's folder is spelt "ZOL Srl" everywhere: the Windows client mixed "ZOL Srl" and "Zol Srl",
// which named one folder there and would name two here.
//
// Copy markers (user hive, "Software\\ZOL Srl\\<application>\\..."): "WorkingDirCopied" and
// "ObjectsCacheCopied" read "TRUE" once the installation folder's "Xml" tree and "ObjectsCache" were
// copied into the work folder (existing files are never overwritten). The marker is set even when the
// installation has nothing to copy.
//
// The Windows client also seeded a new Res folder from "<drive>:\\Kestrav400\\Res" of the installation's
// drive; Linux has no drive letters, so that copy does not exist here.
#include <string_view>

// 0 when the path exists already; 1 when it did not (a folder is then made).
int xfEnsureDirectory(std::wstring_view path);
