#pragma once
// The customisation keys of a display file: the keys a customisation is stored under on the host, and
// the host maintenance program or the saving of the screen's values as a default they start.
class QWidget;
class xfFormatModel;

// Opens the customisation keys dialog for the screen of the target format in a mode (1 languages,
// 2 object profiles, 3 tab pages, 4 saving defaults), filled from the environment and the session, and
// shows it modally: the dialog's result.
int xfShowVideoCustomization(QWidget* parent, xfFormatModel& target, int mode);
