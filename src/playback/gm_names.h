// The General MIDI names the program knows its instruments by: the entries of
// the playback-settings window's two lists, which the score drawing also
// reads to label each part.
#pragma once

#include <QStringList>

namespace lumi {

// 128 entries; entry n names General MIDI program n as "n-name".
QStringList instrumentList();
// 47 entries; entry i names percussion key i + 35 as "key-name".
QStringList percussionList();

}  // namespace lumi
