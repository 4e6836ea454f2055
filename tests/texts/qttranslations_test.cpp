// Qt's own buttons and dialogs speak the interface's traditional Chinese.
#include "texts/qttranslations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace lumi;

TEST(QtTranslations, StandardButtonsReadTraditionalChinese) {
    // Stops here when the file is not there, since the checks below could only fail for the same
    // reason.
    ASSERT_TRUE(QFileInfo::exists(qtTranslationsFile())) << qtTranslationsFile().toStdString();
    ASSERT_TRUE(installQtTranslations());
    EXPECT_TRUE(installQtTranslations()) << "a second call keeps the one translator";
    EXPECT_EQ(QLocale().script(), QLocale::TraditionalChineseScript);
    // Created after the installation, because a standard button gets its text when it is made.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const std::pair<QMessageBox::StandardButton, const char*> buttons[] = {
        {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}, {QMessageBox::Cancel, "取消"}};
    for (const auto& [b, word] : buttons) {
        const QString text = box.button(b)->text();
        // Only the beginning is compared, as a shortcut letter may follow the word.
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(word))) << text.toStdString();
    }
    // The file, colour and print dialogs' own words come from the same translations.
    const std::pair<const char*, const char*> words[] = {
        {"QFileDialog", "Look in:"}, {"QColorDialog", "&Basic colors"}, {"QPrintDialog", "Print"}};
    // translate() hands back the source text when it finds no translation, so any other text shows
    // that the context and the word are covered.
    for (const auto& [context, word] : words)
        EXPECT_NE(QCoreApplication::translate(context, word), QString::fromLatin1(word)) << context;
}
