#pragma once
// The tool bar's pictures, one 16 by 16 picture per command id, built into the program. The same command
// shows the same picture in every tool bar.
class QImage;

// The picture of the command (9026, 9025, 9118, 57635, 57634, 57637, 57607, 9053, 9094, 9052, 9054,
// 9102, 9105, 9104, 9103), read once; a null image for any other id.
[[nodiscard]] const QImage& xfToolBarImage(int commandId);
