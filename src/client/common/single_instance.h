#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>

class QLocalServer;

// One running client per user: an exclusive lock on "Norvale.lock" in the home
// directory, held until the process ends. The holder also serves a local socket
// through which a later start asks for the window and hands over its links
// before it exits.
class SingleInstanceLock final : public QObject {
  Q_OBJECT
 public:
  // What taking the lock gave; true only when this process holds it.
  struct Acquisition {
    enum class Kind {
      held,           // this process holds the lock
      heldElsewhere,  // another client holds it
      unavailable,    // the lock file cannot be created or opened (a folder that refuses writes)
    };
    Kind kind = Kind::unavailable;
    // Why the lock file is unavailable: the file and the system's reason.
    QString error;
    // heldElsewhere: the holder is a client without a window (`--service`).
    bool headlessHolder = false;

    explicit operator bool() const { return kind == Kind::held; }
  };
  // Who takes the lock. A client without a window also holds a second lock
  // beside it for as long as it runs, so that a start that finds the lock held
  // can tell whether there is a window to hand over to.
  enum class Holder { window, headless };
  // Takes the lock; creates the file when missing. A lock file that cannot be
  // opened is not another client: it says so, and why.
  [[nodiscard]] Acquisition acquire(Holder holder = Holder::window);
  [[nodiscard]] bool isHeld() const { return held_; }

  // Starts serving hand-overs; each asks for the window, then every link it
  // holds is emitted. Only the holder serves.
  bool listenForLinks();

  // Called by a start that did not get the lock: asks the running client for
  // its window and hands it `links` (maybe none), waiting at most `limit`.
  // True when they were delivered.
  static bool forwardLinks(const QStringList& links, std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

  // The socket name, derived from the lock file's path so that each home
  // directory has its own.
  [[nodiscard]] static QString serverName();

 Q_SIGNALS:
  // A later start asked for the window (the user started the client again).
  void showAsked();
  void linkReceived(const QString& link);

 private:
  friend SingleInstanceLock& singleInstanceLock();
  SingleInstanceLock() = default;

  // Whether a client without a window holds the lock (its second lock is taken).
  [[nodiscard]] bool headlessHolderRuns();

  QFile file_;
  QFile headlessFile_;
  bool held_ = false;
  QLocalServer* server_ = nullptr;
};

SingleInstanceLock& singleInstanceLock();
