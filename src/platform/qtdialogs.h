// The real file dialogs.
#pragma once

#include "dialogs.h"

#include <QPointer>

class QWidget;

namespace lumi {

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr);
    void setParentWidget(QWidget* parent);

    std::optional<QString> openFile(const QString& title, const QString& filter,
                                    const QString& initialName) override;
    std::optional<QString> saveFile(const QString& title, const QString& filter,
                                    const QString& initialName) override;
    std::optional<FontChoice> chooseFont(const QString& title, const FontChoice& initial) override;
    bool printSetup(QPrinter& printer, const QString& title) override;
    std::optional<int32_t> chooseColour(int32_t initial) override;

private:
    std::optional<QString> run(bool save, const QString& title, const QString& filter,
                               const QString& initialName);
    QPointer<QWidget> parent_;
    // The folder of the last chosen file: where the next dialog starts, as the
    // Windows dialog remembered it.
    QString lastFolder_;
};

}  // namespace lumi
