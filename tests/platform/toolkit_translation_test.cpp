// The toolkit's own texts in Japanese once its catalogue is installed.
#include "platform/toolkit_translation.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// Installs the catalogue for one test and removes it again.
class Japanese {
public:
    Japanese() { m_installed = InstallToolkitTranslation(); }
    // Deletes every translator that is a direct child of the application, so the clean-up relies
    // on the catalogue being installed with that parent, and takes along any other translator
    // placed there. findChildren() returns a separate list, which deleting the children does not
    // disturb.
    ~Japanese() {
        for (QTranslator *t :
             QCoreApplication::instance()->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly))
            delete t; // uninstalls itself
    }
    bool Installed() const { return m_installed; }

private:
    bool m_installed = false;
};

} // namespace

TEST(ToolkitTranslation, MessageBoxAndFileDialogButtonsReadJapanese) {
    // Stands before the widgets: they take their texts while the catalogue is installed, and are
    // destroyed before it is removed.
    Japanese japanese;
    // A failed assertion returns from the test, and the destructor still runs.
    ASSERT_TRUE(japanese.Installed())
        << "qtbase_ja.qm not in "
        << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()
        << " (qt6-translations-l10n)";

    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
    // The ampersand marks the shortcut key and is not part of the visible text: "はい(&Y)" becomes
    // "はい(Y)".
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')),
              QStringLiteral("はい(Y)"));

    QFileDialog dialog;
    // Without this the platform's own dialog could be used, leaving no Qt button box to find
    // below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The accept button is labelled by mode, and this one makes it read Open instead of Save.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    QStringList texts;
    for (QAbstractButton *button : buttons->buttons())
        texts << button->text().remove(QLatin1Char('&'));
    // Looked up by text because the order of the buttons depends on the platform's style; a
    // failure prints all the labels found.
    EXPECT_TRUE(texts.contains(QStringLiteral("開く(O)"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("キャンセル"))) << texts.join(u'|').toStdString();
    // The file dialog's own labels too.
    EXPECT_NE(dialog.labelText(QFileDialog::FileType), QStringLiteral("Files of type:"));
}
