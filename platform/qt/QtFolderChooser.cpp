#include "platform/qt/QtFolderChooser.h"

#include <QDir>
#include <QFileDialog>

#include "support/AwaitCallback.h"

namespace tervala::qt {

QtFolderChooser::QtFolderChooser() = default;

QtFolderChooser::~QtFolderChooser() = default;

Task<std::optional<std::string>> QtFolderChooser::chooseFolder(std::string title,
                                                               std::string start) {
    if (!dialog_) {
        dialog_ = std::make_unique<QFileDialog>();
        dialog_->setFileMode(QFileDialog::Directory);
        dialog_->setOption(QFileDialog::ShowDirsOnly);
    }
    QFileDialog& dialog = *dialog_;
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setDirectory(start.empty() ? QDir::homePath() : QString::fromStdString(start));
    using Answer = std::function<void(std::optional<std::string>)>;
    co_return co_await awaitCallback<std::optional<std::string>>([&dialog](const Answer& answer) {
        // The connections of this opening end with it, when their context object goes.
        auto* opening = new QObject(&dialog);
        // A folder accepted comes first; the close that follows it is then no answer.
        QObject::connect(&dialog, &QFileDialog::fileSelected, opening,
                         [answer](const QString& folder) { answer(folder.toStdString()); });
        QObject::connect(&dialog, &QDialog::finished, opening, [answer, opening](int) {
            answer(std::nullopt);
            opening->deleteLater();
        });
        dialog.open();
    });
}

}  // namespace tervala::qt
