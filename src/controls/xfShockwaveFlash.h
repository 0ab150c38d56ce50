#pragma once
// The movie window of a picture field whose picture is a ".swf" movie. There is no Flash player on this
// desktop: the window keeps the player's properties (the movie, its quality, background colour and start
// variables) and shows the background colour over the field's place, but it never opens the movie file
// and never plays it.
#include "xfDrawingAndFormatting.h"

#include <QColor>
#include <QWidget>

#include <string>

class xfShockwaveFlash final : public QWidget {
public:
    // A visible child of `parent` with the control id `id`.
    xfShockwaveFlash(QWidget* parent, int id);

    [[nodiscard]] const std::wstring& GetMovie() const { return m_movie; }
    // Only remembered: the file is never read.
    void SetMovie(const std::wstring& movie) { m_movie = movie; }
    [[nodiscard]] int GetQuality() const { return m_quality; }
    void SetQuality(int quality) { m_quality = quality; }
    void Rewind() {}
    // Nothing ever plays.
    [[nodiscard]] bool IsPlaying() const { return false; }
    void StopPlay() {}
    [[nodiscard]] const std::wstring& GetBGColor() const { return m_background; }
    // Six hexadecimal digits, red, green and blue; anything else leaves the window's colour as it was.
    void SetBGColor(const std::wstring& colour);
    [[nodiscard]] const std::wstring& GetFlashVars() const { return m_flashVars; }
    void SetFlashVars(const std::wstring& vars) { m_flashVars = vars; }
    [[nodiscard]] int GetControlId() const { return m_id; }

    // The background colour text of a colour (0x00BBGGRR): red, green and blue as two lower-case
    // hexadecimal digits each.
    [[nodiscard]] static std::wstring ColourText(xfColorRef colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_id;
    int m_quality = 0;
    std::wstring m_movie;
    std::wstring m_background;
    std::wstring m_flashVars;
    QColor m_fill = Qt::white;
};
