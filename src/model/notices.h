// Texts the program adds where the Windows-era one had none.
#pragma once

#include <QString>

namespace lumi {

// Saved with a code page that lacks some characters of the score.
inline QString charactersLostMessage(int count) {
    return QStringLiteral("有 %1 個字符無法以目前的代碼頁保存，已以「?」代替。").arg(count);
}

// Values of a score file beyond what their settings hold, changed to the nearest they can.
inline QString valuesAdjustedMessage(int count) {
    return QStringLiteral("樂譜文件中有 %1 個數值超出範圍，已改為最接近的可用值，或略去了所在的音符。").arg(count);
}

// A command that failed part-way, ended without changing anything further.
inline QString commandFailedMessage() { return QStringLiteral("操作未能完成，已中止。"); }

}  // namespace lumi
