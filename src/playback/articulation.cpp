/*
 * Lets one slider edit whichever playback setting the settings array selects. load() reads the
 * kind, sets the slider's range and places the stored value on it; later moves go through moveTo()
 * and setValue() to changed(), which writes the setting and renews the label. Two flags,
 * keepStored_ and loading_, hold back that write while load() positions the slider.
 */
#include "articulation.h"

#include "model/model.h"

#include <algorithm>
#include <cmath>

namespace lumi {

// Seven significant digits hide the float's binary tail: 1.2f widens to 1.20000005 but reads
// "1.2".
QString ArticulationValues::valueText(float v) { return QString::number(static_cast<double>(v), 'g', 7); }

// The new bound is stored before setValue(), whose clamp then pulls the value down to it.
void ArticulationValues::setMax(int v) {
    slider_.max = v;
    if (slider_.value > v) setValue(v);
}

void ArticulationValues::setMin(int v) {
    slider_.min = v;
    if (slider_.value < v) setValue(v);
}

// An unchanged position ends here, so changed() runs only on a real move and nothing is written
// otherwise.
void ArticulationValues::setValue(int v) {
    v = std::clamp(v, slider_.min, slider_.max);
    if (v == slider_.value) return;
    slider_.value = v;
    changed();
}

void ArticulationValues::moveTo(int value) {
    keepStored_ = false;
    setValue(value);
}

void ArticulationValues::load() {
    SettingsArray& s = model().Settings;
    slider_ = Slider{};
    caption_ = QStringLiteral("精心調節");
    buttonText_ = QStringLiteral("重音記號調整");
    label_ = QStringLiteral("0.5");
    keepStored_ = false;
    kind_ = s.whole(S::FineAdjustKind);
    auto place = [&](double wanted) {
        // A stored value the slider cannot show is shown at the nearest end, unchanged.
        const double r = std::nearbyint(wanted);
        const bool inside = r >= slider_.min && r <= slider_.max;
        // Makes changed() return early: a stored 9 on a range of 1 to 8 puts the slider at 8 and
        // leaves 9 in the settings.
        keepStored_ = !inside;
        setValue(static_cast<int>(std::clamp(r, static_cast<double>(slider_.min), static_cast<double>(slider_.max))));
        keepStored_ = false;
    };
    switch (kind_) {
        case 1:
        case 2: {
            const int index = kind_ == 1 ? S::AccentAdjust : S::FermataAdjust;
            loading_ = true;
            buttonText_ = kind_ == 1 ? QStringLiteral("重音记号调整") : QStringLiteral("延长记号调整");
            setMax(20);
            setMin(10);
            slider_.smallChange = 1;
            place(static_cast<double>(s[index]) * 10.0);
            loading_ = false;
            label_ = valueText(s[index]);
            break;
        }
        case 3:
        case 4: {
            const int index = kind_ == 3 ? S::StaccatoAdjust : S::GateAdjust;
            // Setting the range can move the slider; the flag stops changed() from overwriting the
            // stored value before place() reads it.
            loading_ = true;
            buttonText_ = kind_ == 3 ? QStringLiteral("断音记号调整") : QStringLiteral("普通音符演奏时间");
            setMax(8);
            setMin(1);
            loading_ = false;
            slider_.smallChange = 1;
            place(static_cast<double>(s[index]));
            // Built from the setting, not the slider, so an out-of-range 9 reads "9/8".
            label_ = valueText(s[index]) + QStringLiteral("/8");
            break;
        }
        default: break;
    }
}

void ArticulationValues::changed() {
    if (keepStored_) return;
    SettingsArray& s = model().Settings;
    const float v = static_cast<float>(slider_.value);
    switch (kind_) {
        case 1:
            // The slider counts tenths: position 15 stores 1.5.
            s[S::AccentAdjust] = v / 10.0f;
            label_ = valueText(s[S::AccentAdjust]);
            break;
        case 2:
            s[S::FermataAdjust] = v / 10.0f;
            label_ = valueText(s[S::FermataAdjust]);
            break;
        case 3:
            if (loading_) break;
            // The factor and its eighths are stored together and must agree: position 6 gives 0.75
            // and 6.
            s[S::StaccatoFactor] = v / 8.0f;
            s[S::StaccatoAdjust] = v;
            label_ = valueText(s[S::StaccatoAdjust]) + QStringLiteral("/8");
            break;
        case 4:
            if (loading_) break;
            s[S::GateFactor] = v / 8.0f;
            s[S::GateAdjust] = v;
            label_ = valueText(s[S::GateAdjust]) + QStringLiteral("/8");
            break;
        default: break;
    }
}

}  // namespace lumi
