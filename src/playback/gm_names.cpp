/*
 * Supplies two fixed tables of display names, one for instrument programs and one for percussion
 * keys. Each table is built once, on the first call of its function, and later calls hand out the
 * same entries in the same order. The two functions share no state and need no call order. What
 * links a name to its MIDI number is its position in the list, so the order of the literals is the
 * real data here and the text is only for showing.
 */
#include "gm_names.h"

namespace lumi {

// The index is the program number itself, with no offset: at(40) is "40-小提琴", and the valid range
// is 0 to 127. Look a program up by position and not by parsing the text, since at(88) is "合成音色
// 1(新世紀)" and carries no leading number. Adding, dropping or moving an entry shifts the meaning of
// those after it. The names are UTF-16 literals built at compile time, so the compiler must read
// this source in the encoding it is saved in.
QStringList instrumentList() {
    // Programs 88 to 95 are listed by name alone: a part label shows the whole entry.
    static const QStringList list{
        QStringLiteral("0-大鋼琴"), QStringLiteral("1-明亮的鋼琴"), QStringLiteral("2-電鋼琴"), QStringLiteral("3-酒吧鋼琴"),
        QStringLiteral("4-柔和的鋼琴"), QStringLiteral("5-加合唱效果的電鋼琴"), QStringLiteral("6-羽管鍵琴(撥弦古鋼琴)"), QStringLiteral("7-科拉維科特琴(擊弦古鋼琴)"),
        QStringLiteral("8-鋼片琴"), QStringLiteral("9-鐘琴"), QStringLiteral("10-八音盒"), QStringLiteral("11-顫音琴"),
        QStringLiteral("12-馬林巴"), QStringLiteral("13-木琴"), QStringLiteral("14-管鐘"), QStringLiteral("15-大揚琴"),
        QStringLiteral("16-擊杆風琴"), QStringLiteral("17-打擊風琴"), QStringLiteral("18-搖滾風琴"), QStringLiteral("19-教堂風琴"),
        QStringLiteral("20-簧管風琴"), QStringLiteral("21-手風琴"), QStringLiteral("22-口琴"), QStringLiteral("23-探戈手風琴"),
        QStringLiteral("24-尼龍弦吉他"), QStringLiteral("25-鋼弦吉他"), QStringLiteral("26-爵士電吉他"), QStringLiteral("27-清音電吉他"),
        QStringLiteral("28-壓製電吉他"), QStringLiteral("29-加過載效果的電吉他"), QStringLiteral("30-加失真效果的電吉他"), QStringLiteral("31-吉他和音"),
        QStringLiteral("32-大貝司"), QStringLiteral("33-電貝司(指彈)"), QStringLiteral("34-電貝司(撥片)"), QStringLiteral("35-無品貝司"),
        QStringLiteral("36-掌擊貝司 1"), QStringLiteral("37-掌擊貝司 2"), QStringLiteral("38-合成貝司 1"), QStringLiteral("39-合成貝司 2"),
        QStringLiteral("40-小提琴"), QStringLiteral("41-中提琴"), QStringLiteral("42-大提琴"), QStringLiteral("43-低音大提琴"),
        QStringLiteral("44-絃樂群顫音音色"), QStringLiteral("45-絃樂群撥弦音色"), QStringLiteral("46-豎琴"), QStringLiteral("47-定音鼓"),
        QStringLiteral("48-絃樂合奏音色 1"), QStringLiteral("49-絃樂合奏音色 2"), QStringLiteral("50-合成絃樂合奏音色 1"), QStringLiteral("51-合成絃樂合奏音色 2"),
        QStringLiteral("52-人聲合唱'啊'"), QStringLiteral("53-人聲'嘟'"), QStringLiteral("54-合成人聲"), QStringLiteral("55-管絃樂敲擊齊奏"),
        QStringLiteral("56-小號"), QStringLiteral("57-長號"), QStringLiteral("58-大號"), QStringLiteral("59-加弱音器小號"),
        QStringLiteral("60-法國號(圓號)"), QStringLiteral("61-銅管組"), QStringLiteral("62-合成銅管音色 1"), QStringLiteral("63-合成銅管音色 2"),
        QStringLiteral("64-高音薩克斯風"), QStringLiteral("65-次中音薩克斯風"), QStringLiteral("66-中音薩克斯風"), QStringLiteral("67-低音薩克斯風"),
        QStringLiteral("68-雙簧管"), QStringLiteral("69-英國管"), QStringLiteral("70-巴鬆(大管)"), QStringLiteral("71-單簧管(黑管)"),
        QStringLiteral("72-短笛"), QStringLiteral("73-長笛"), QStringLiteral("74-豎笛"), QStringLiteral("75-排簫"),
        QStringLiteral("76-Bottle Blow"), QStringLiteral("77-日本尺八"), QStringLiteral("78-口哨"), QStringLiteral("79-奧卡雷那"),
        QStringLiteral("80-合成主音 1(方波)"), QStringLiteral("81-合成主音 2(鋸齒波)"), QStringLiteral("82-合成主音 3"), QStringLiteral("83-合成主音 4"),
        QStringLiteral("84-合成主音 5"), QStringLiteral("85-合成主音 6(人聲)"), QStringLiteral("86-合成主音 7(平行五度)"), QStringLiteral("87-合成主音 8(貝斯加主管)"),
        QStringLiteral("合成音色 1(新世紀)"), QStringLiteral("合成音色 2(溫暖)"), QStringLiteral("合成音色 3"), QStringLiteral("合成音色 4(合唱)"),
        QStringLiteral("合成音色 5"), QStringLiteral("合成音色 6(金屬聲)"), QStringLiteral("合成音色 7(光環)"), QStringLiteral("合成音色 8"),
        QStringLiteral("96-合成效果 1(雨聲)"), QStringLiteral("97-合成效果 2(音軌)"), QStringLiteral("98-合成效果 3(水晶)"), QStringLiteral("99-合成效果 4(大氣)"),
        QStringLiteral("100-合成效果 5(明亮)"), QStringLiteral("101-合成效果 6(鬼怪)"), QStringLiteral("102-合成效果 7(回聲)"), QStringLiteral("103-合成效果 8(科幻)"),
        QStringLiteral("104-西塔爾(印度)"), QStringLiteral("105-班卓琴(美洲)"), QStringLiteral("106-三昧線(日本)"), QStringLiteral("107-十三弦琴(日本)"),
        QStringLiteral("108-卡林巴"), QStringLiteral("109-風笛"), QStringLiteral("110-民族提琴"), QStringLiteral("111-山奈"),
        QStringLiteral("112-叮鐺鈴"), QStringLiteral("113-Agogo"), QStringLiteral("114-鋼鼓"), QStringLiteral("115-木魚"),
        QStringLiteral("116-太鼓"), QStringLiteral("117-通通鼓"), QStringLiteral("118-合成鼓"), QStringLiteral("119-銅鈸"),
        QStringLiteral("120-吉他換把雜音"), QStringLiteral("121-呼吸聲"), QStringLiteral("122-海浪聲"), QStringLiteral("123-鳥鳴聲"),
        QStringLiteral("124-電話鈴"), QStringLiteral("125-直升機"), QStringLiteral("126-鼓掌聲"), QStringLiteral("127-槍聲"),
    };
    // Returned by value, yet cheap: Qt's lists share their data until one copy is changed. A
    // caller that edits its copy detaches it and leaves the static list as it was.
    return list;
}

// Here the index is offset, because the first entry is key 35: key 38 is at 38 - 35 = 3,
// "38-Acoustic Snare", and the last, key 81, is at 46. A key must be checked against 35 to 81
// before subtracting, as key 34 would give -1 and key 82 would give 47, both outside the list. To
// split an entry into key and name, cut at the first hyphen only, since names such as "47-Low-Mid
// Tom" contain more.
QStringList percussionList() {
    // The key in each text is typed by hand and nothing compares it with the position, so an
    // inserted entry must keep both in step. Initialisation of a local static runs once even when
    // threads make the first call together.
    static const QStringList list{
        QStringLiteral("35-Acoustic Bass Drum"), QStringLiteral("36-Bass Drum 1"), QStringLiteral("37-Side Stick"), QStringLiteral("38-Acoustic Snare"),
        QStringLiteral("39-Hand Clap"), QStringLiteral("40-Electric Snare"), QStringLiteral("41-Low Floor Tom"), QStringLiteral("42-Closed Hi-Hat"),
        QStringLiteral("43-High Floor Tom"), QStringLiteral("44-Pedal Hi-Hat"), QStringLiteral("45-Low Tom"), QStringLiteral("46-Open Hi-Hat"),
        QStringLiteral("47-Low-Mid Tom"), QStringLiteral("48-Hi-Mid Tom"), QStringLiteral("49-Crash Cymbal 1"), QStringLiteral("50-High Tom"),
        QStringLiteral("51-Ride Cymbal 1"), QStringLiteral("52-China Cymbal"), QStringLiteral("53-Ride Bell"), QStringLiteral("54-Tambourine"),
        QStringLiteral("55-Splash Cymbal"), QStringLiteral("56-Cowbell"), QStringLiteral("57-Crash Cymbal 2"), QStringLiteral("58-Vibraslap"),
        QStringLiteral("59-Ride Cymbal 2"), QStringLiteral("60-Hi Bongo"), QStringLiteral("61-Low Bongo"), QStringLiteral("62-Mute Hi Conga"),
        QStringLiteral("63-Open Hi Conga"), QStringLiteral("64-Low Conga"), QStringLiteral("65-High Timbale"), QStringLiteral("66-Low Timbale"),
        QStringLiteral("67-High Agogo"), QStringLiteral("68-Low Agogo"), QStringLiteral("69-Cabasa"), QStringLiteral("70-Maracas"),
        QStringLiteral("71-Short Whistle"), QStringLiteral("72-Long Whistle"), QStringLiteral("73-Short Guiro"), QStringLiteral("74-Long Guiro"),
        QStringLiteral("75-Claves"), QStringLiteral("76-Hi Wood Block"), QStringLiteral("77-Low Wood Block"), QStringLiteral("78-Mute Cuica"),
        QStringLiteral("79-Open Cuica"), QStringLiteral("80-Mute Triangle"), QStringLiteral("81-Open Triangle"),
    };
    // The static stays const, so the shared copy given out here is the only way callers reach the
    // entries.
    return list;
}

}  // namespace lumi
