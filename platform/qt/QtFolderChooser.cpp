#include "platform/qt/QtFolderChooser.h"

#include <QDir>
#include <QFileDialog>

#include "support/AwaitCallback.h"

namespace tervala::qt {

Task<std::optional<std::string>> QtFolderChooser::chooseFolder(std::string title,
                                                               std::string start) {
    using Answer = std::function<void(std::optional<std::string>)>;
    co_return co_await awaitCallback<std::optional<std::string>>([&title, &start](Answer answer) {
        auto* dialog = new QFileDialog(
            nullptr, QString::fromStdString(title),
            start.empty() ? QDir::homePath() : QString::fromStdString(start));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // A folder accepted comes first; the close that follows it is then no answer.
        QObject::connect(dialog, &QFileDialog::fileSelected,
                         [answer](const QString& folder) { answer(folder.toStdString()); });
        QObject::connect(dialog, &QDialog::finished, [answer](int) { answer(std::nullopt); });
        dialog->open();
    });
}

}  // namespace tervala::qt
