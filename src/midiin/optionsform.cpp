/*
 * Turns the texts picked in the options window into numbers in the shared import options, and
 * supplies the list items and label texts. load() takes the labels and the first start-beat items
 * from the imported file. Picking a metre rebuilds those items, so a caller that shows them must
 * read them again.
 */
#include "midiimport.h"

#include "model/keys.h"

namespace lumi {

const QStringList& MidiOptionsForm::tempoItems() {
    static const QStringList items{QStringLiteral("50"),  QStringLiteral("60"),  QStringLiteral("70"),
                                   QStringLiteral("80"),  QStringLiteral("90"),  QStringLiteral("100"),
                                   QStringLiteral("110"), QStringLiteral("120"), QStringLiteral("130"),
                                   QStringLiteral("140")};
    return items;
}

const QStringList& MidiOptionsForm::metreItems() {
    static const QStringList items{QStringLiteral("2/4"), QStringLiteral("3/4"), QStringLiteral("4/4")};
    return items;
}

const QStringList& MidiOptionsForm::keyItems() {
    static const QStringList items{QStringLiteral("C"),  QStringLiteral("D"),  QStringLiteral("bD"), QStringLiteral("E"),
                                   QStringLiteral("bE"), QStringLiteral("F"),  QStringLiteral("#F"), QStringLiteral("G"),
                                   QStringLiteral("bG"), QStringLiteral("A"),  QStringLiteral("bA"), QStringLiteral("B"),
                                   QStringLiteral("bB")};
    return items;
}

void MidiOptionsForm::load() {
    const MidiImportState& s = midiImport();
    // The start beat counts quarter notes, as many as a bar of the file holds.
    改变起始(s.MetrePresent ? s.ImportInfo.MetreTop : 0);
    // Just the first tempo is shown, even if the file holds more.
    tempoLabel_ = QString::number(s.ImportInfo.Tempos[0]);
    metreLabel_ = QStringLiteral("%1/%2").arg(s.FileMetreTop).arg(s.FileMetreBottom);
    keyLabel_ = s.ImportInfo.KeyPresent == 1 ? KeyCodeToText(s.ImportInfo.KeyCode) : QStringLiteral("没定");
}

// Replaces the items with 1 to n; an n of 0 leaves the list empty.
void MidiOptionsForm::改变起始(int n) {
    startItems_.clear();
    for (int k = 1; k <= n; ++k) startItems_ << QString::number(k);
}

void MidiOptionsForm::pickKey(const QString& name) {
    MidiImportOptions& o = midiImport().options;
    // The key is stored two above its offset, so an offset of 0 becomes 2.
    o.ImportKeyChoice = static_cast<int16_t>(KeyNameToOffset(name) + 2);
    o.KeyChosen = 1;
}

void MidiOptionsForm::pickMetre(const QString& item) {
    MidiImportOptions& o = midiImport().options;
    // A shorter text leaves the metre and the start-beat items as they were.
    if (item.size() < 3) return;
    // Top and bottom are read as single digits at positions 0 and 2, so "3/4" gives 3 and 4. New
    // items must keep that one-digit form.
    o.ImportMetreTop = static_cast<uint8_t>(item.at(0).digitValue());
    改变起始(o.ImportMetreTop);
    o.ImportMetreBottom = static_cast<uint8_t>(item.at(2).digitValue());
}

void MidiOptionsForm::pickTempo(const QString& item) {
    // The offered tempos end at 140 and fit the eight-bit field, whose limit is 255.
    midiImport().options.ImportTempoChoice = static_cast<uint8_t>(item.toInt());
}

void MidiOptionsForm::pickStartBeat(const QString& item) {
    midiImport().options.ImportStartBeat = static_cast<uint8_t>(item.toInt());
}

}  // namespace lumi
