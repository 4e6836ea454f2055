// The pictures of the command buttons "a1" to "a100" and of the two small
// toolbars: icons of our own, drawn with QPainter on a 16 x 16 grid, so they
// stay sharp at any pixel ratio.
// The note keys a30 to a37 show the digit they enter and the palette keys
// a101 to a340 their music signs; neither has a picture here.
#pragma once

#include <QIcon>
#include <QImage>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace lumi {

// The picture of command key n at the given device pixel ratio (16 x 16
// logical pixels, transparent round the ink); a null image when the key has
// no picture of its own.
QImage CommandPicture(int n, qreal devicePixelRatio = 1);

// An icon holding the picture at 1x, and at 2x once a screen with a device
// pixel ratio above 1 asks for it.
QIcon DrawnIcon(std::function<QImage(qreal devicePixelRatio)> render);

// The same picture as a drawn icon.
QIcon CommandIcon(int n);
// Every command key's picture at 1x: touches nothing shared, so a window's
// start draws them on a thread of its own.
std::map<int, QImage> CommandPicturesAtOne();
// The icon of key n with its 1x picture already drawn (by CommandPicturesAtOne).
QIcon CommandIcon(int n, const QImage& atOne);

// The pictures of the entry cursor's toolbar (Toolbar2) and the line-drawing
// toolbar (Toolbar3), by their button keys ("回头", "弧线" and so on).
QImage NamedPicture(const QString& key, qreal devicePixelRatio = 1);
QIcon NamedIcon(const QString& key);
QStringList NamedPictureKeys();

// The play key a3 shows a stop picture while the score plays.
QImage StopPicture(qreal devicePixelRatio = 1);
QIcon StopIcon();

// The keys that have a picture of their own, in key order.
const std::vector<int>& CommandPictureKeys();

}  // namespace lumi
