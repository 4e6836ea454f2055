// Texts the program adds where the Windows-era one had none.
#pragma once

#include <QString>

namespace lumi {

// Saved with a code page that lacks some characters of the score.
inline QString charactersLostMessage(int count) {
    return QStringLiteral("有 %1 個字符無法以目前的代碼頁保存，已以「?」代替。").arg(count);
}

}  // namespace lumi
