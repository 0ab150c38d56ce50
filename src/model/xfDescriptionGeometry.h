#pragma once
// Where the display file places a field or a record format: size and first column and line in the
// format grid, and the second (design) placement, -1 when the description gives none.
class xfDescriptionGeometry {
public:
    virtual ~xfDescriptionGeometry() = default;

    [[nodiscard]] virtual int GetSizeX() const { return m_sizeX; }
    [[nodiscard]] virtual int GetSizeY() const { return m_sizeY; }
    [[nodiscard]] virtual int GetPosX() const { return m_posX; }
    [[nodiscard]] virtual int GetPosY() const { return m_posY; }
    virtual void SetSizeX(int v) { m_sizeX = v; }
    virtual void SetSizeY(int v) { m_sizeY = v; }
    virtual void SetPosX(int v) { m_posX = v; }
    virtual void SetPosY(int v) { m_posY = v; }
    // The second placement ("XDPOSX", "XDPOSY").
    virtual void SetDPosY(int v) { m_dPosY = v; }
    virtual void SetDPosX(int v) { m_dPosX = v; }
    [[nodiscard]] virtual int GetDPosY() const { return m_dPosY; }
    [[nodiscard]] virtual int GetDPosX() const { return m_dPosX; }

private:
    int m_sizeX = 0;
    int m_sizeY = 0;
    int m_posX = 0;
    int m_posY = 0;
    int m_dPosY = -1;
    int m_dPosX = -1;
};
