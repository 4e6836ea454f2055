// The values behind the articulation window: one slider that edits the accent
// factor, the fermata factor, the staccato length or the ordinary sounding
// length, chosen by Settings[FineAdjustKind] (1..4) before the window opens.
// Every move of the slider is stored at once; the window has no OK button.
#pragma once

#include <QString>

namespace lumi {

class ArticulationValues {
public:
    struct Slider {
        int min = 10, max = 20, value = 10;
        int smallChange = 1, largeChange = 5;
    };

    // The window's load: its design state, then the slider of the chosen kind.
    void load();
    // The user drags the slider to a value (kept within the range).
    void moveTo(int value);
    // An arrow click (one small step) or a click beside the thumb (one large step).
    void stepBy(int direction) { moveTo(slider_.value + direction * slider_.smallChange); }
    void pageBy(int direction) { moveTo(slider_.value + direction * slider_.largeChange); }

    const QString& caption() const { return caption_; }
    const QString& buttonText() const { return buttonText_; }
    const QString& label() const { return label_; }
    const Slider& slider() const { return slider_; }

    // A Settings value as the window shows it: its shortest text (1.1, 1.5, 2).
    static QString valueText(float v);

private:
    void setMax(int v);
    void setMin(int v);
    void setValue(int v);
    void changed();  // the slider's change event

    Slider slider_;
    QString caption_, buttonText_, label_;
    int kind_ = 0;
    bool loading_ = false;
    // While set, a change raised by the window itself stores nothing: the stored
    // value lay outside the slider's range and is only shown limited.
    bool keepStored_ = false;
};

}  // namespace lumi
