#pragma once

#include <QString>

// The client's URL schemes in the current user's registry:
//   Software\Classes\<scheme>                         "URL Protocol" = ""
//   Software\Classes\<scheme>\shell\open\command     (default) = "<exe>" "%1"
class Protocol {
 public:
  Protocol(const Protocol&) = delete;
  Protocol& operator=(const Protocol&) = delete;

  // Points `scheme` at the running executable. Throws RegistryError.
  void registerScheme(const QString& scheme) const;

  // The open command for an executable: the path and the link, each quoted.
  [[nodiscard]] static QString openCommand(const QString& executablePath);
  // The running executable's full path in the system's own form.
  [[nodiscard]] static QString executablePath();

 private:
  friend Protocol& protocol();
  Protocol() = default;
};

Protocol& protocol();
