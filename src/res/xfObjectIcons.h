#pragma once
// The pictures behind the icon references of object references ("#BMP(2029)"): 2029 the generic object
// (8 x 8), 2025 a program to run (8 x 8), 2027 the host image ILENTE2, a lens (17 x 18). They are built
// into the program; no other number has a picture.
class QImage;

// The picture of the bitmap number, read once; a null image for any other number.
[[nodiscard]] const QImage& xfObjectIconImage(long id);
