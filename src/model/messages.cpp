/*
 * Fills the model's message table with the Chinese texts of boxes, dialogs and labels, and sets
 * the application title. Entries are known by position, which the Msg constants name, so each
 * index here must stay paired with the number in that list. The table is part of the Model, so
 * after resetModel its entries are empty until InitMessageTable runs again.
 */
#include "messages.h"

#include "model.h"
#include "platform/prompts.h"

namespace lumi {

void InitMessageTable() {
    setApplicationTitle(QStringLiteral("Lumiscore"));
    // The multi-line boxes break their lines with a lone carriage return.
    const QString CR(QChar(13));
    // The reference matters: a plain auto would copy the table and fill the copy. The table runs
    // 0..49 and a higher index raises the subscript error, so a further entry needs a larger array
    // in Model as well as a new Msg constant.
    auto& t = model().MessageTable;
    t[0] = QStringLiteral("即使沒有印表機我們也建議您安裝一個印表機動,否則,程序中可能會出現印表機誤消息!");
    t[1] = QStringLiteral("系統檢測到所連線音符是相同音高，目前的效果為圓滑線，如果想表示音的延長請用延音線（供參考）。延音線連相同音高的音表示音的時值的累加（延長），圓滑線表示音的平滑演奏。取消請按UNDO按鈕");
    t[2] = QStringLiteral("系統檢測到所連線音符是不同音高，您可能誤用了延音線，請使用圓滑線重新連（供參考）。延音線表示音的延長，圓滑線表示音的平滑演奏。");
    t[3] = QStringLiteral("您輸入的升降號無法修飾正常的音符，僅作符號使用（可用於產生自己的調號），不產生演奏效果，如果要修飾音符，請微調輸入的位置（如滑鼠指針直接點擊在虛線上），按undo取消。");
    t[4] = QStringLiteral("附點音符需要放在音符的後面一格,您這樣的輸入可能導致演奏不正常");
    t[5] = QStringLiteral("無法正常顯示，請在 控制面板—顯示—設置—字體大小 中設置字體為小字體，再啟動本軟件軟體果是ＸＰ系統，請在控制面板的顯示設置中，把ＤＰＩ設置調整到９６（也可通過鼠標右滑鼠>屬性－>設置->高級進行設置）");
    t[6] = QStringLiteral("現在不能關閉程序");
    t[7] = QStringLiteral("選擇好MIDI輸入設備後，請重新啟動本程序，如果還是有問題，請重新啟動電腦！");
    t[8] = QStringLiteral("請不要將軟體安裝在根目錄下,這將導致軟體運行不正常。");
    t[9] = QStringLiteral("歡迎第一次運行Lumiscore軟體，運行前，請確保安裝後您已經重新啟動過電腦,否則程序將嚴重出錯,如果您已經重啟（非休眠和待機），且每次運行都有此提示，請刪除安裝目錄下的setup.tmp即可。");
    t[10] = QStringLiteral("您的音樂文件所在目錄或者文件名含有空格，超過了API函數的處理能力，請把此文件拷貝到一個不帶空格的目錄、或者改動文件名，按下確定終止終止此次操作。");
    t[11] = QStringLiteral("無法找到字體") + QStringLiteral("如果是office下的字體建議安裝office2000字庫");
    t[12] = QStringLiteral("沒有ＭＩＤＩ輸入設備，請到隨心設置中選擇ＭＩＤＩ輸入設備");
    t[13] = QStringLiteral("此時系統信息無效");
    t[14] = QStringLiteral("是否繼續？");
    // Same text as entry 20, but this one is the first-start title and the other the main caption;
    // a change of name has to reach both, and the application title above.
    t[15] = QStringLiteral("Lumiscore");
    t[16] = QStringLiteral("很高興又見到您，上次您沒有正常退出，這是我為您保留的文件。");
    t[17] = QStringLiteral("初始設置完成，請重新啟動本程序。");
    t[18] = QStringLiteral("出錯了");
    t[19] = QStringLiteral("不支持的格式");
    t[20] = QStringLiteral("Lumiscore");
    t[21] = QStringLiteral("普通樂器");
    t[22] = QStringLiteral("打擊樂器");
    t[23] = QStringLiteral("演奏方式");
    t[24] = QStringLiteral("同名文件已經存在，是否需要覆蓋之");
    t[25] = QStringLiteral("儲存文件信息");
    t[26] = QStringLiteral("所選聲部數目與原曲不同 ") + CR + QStringLiteral("如此設置將刪除一切小節線類符號，") + CR + QStringLiteral("若要改變聲部的數目請使用耐心轉換功能") + CR + QStringLiteral("您是否確實需要此功能？");
    t[27] = QStringLiteral("設置警報");
    t[28] = QStringLiteral("文件已經修改，是否需要存盤?");
    t[29] = QStringLiteral("保存文件信息");
    // The two breaks in a row make the blank line before the closing note.
    t[30] = QStringLiteral(" MIDI設備被佔用或者不存在") + CR + QStringLiteral(" 或者您已經啟動了本系統，") + CR + QStringLiteral(" 需要繼續啟動本系統嗎？") + CR + CR + QStringLiteral(" 注意：繼續啟動系統無聲，") + CR + QStringLiteral(" 但可以用於多文件的對照。    ");
    t[31] = QStringLiteral("本小節時值還不夠標準");
    t[32] = QStringLiteral("本小節時值已經標準");
    t[33] = QStringLiteral("本小節的時值可能超標,UNDO消除");
    t[34] = QStringLiteral("速度:");
    t[35] = QStringLiteral("節奏:");
    // Entries 36 to 39 are fragments that stand around a number: with 3 parts, 36 and 37 read
    // 共3個聲部. Each pair has to be reworded together.
    t[36] = QStringLiteral("共");
    t[37] = QStringLiteral("個聲部");
    t[38] = QStringLiteral("第");
    t[39] = QStringLiteral("行");
    t[40] = QStringLiteral("調入舊曲");
    t[41] = QStringLiteral("調入美景");
    t[42] = QStringLiteral("轉換 MIDI 文 件");
    t[43] = QStringLiteral("存 新 文 件");
    t[44] = QStringLiteral("保存文件失敗,您可能保存在了唯讀文件上，請用滑鼠右鍵-屬性-去掉唯讀屬性。");
    t[45] = QStringLiteral("作詞：");
    t[46] = QStringLiteral("作曲：");
    t[47] = QStringLiteral("新曲(存盤取名)");
    t[48] = QStringLiteral("伴奏關閉");
    t[49] = QStringLiteral("伴奏開啟");
}

}  // namespace lumi
