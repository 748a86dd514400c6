// lumvikPanel: the stand-in for the subscription service's panel API and the
// object storage of its remote configuration, for tests and the local demo.
//
//   lumvikPanel [--port N] [--config-form plain|base64|encrypted|base64-encrypted]
//               [--key-file PATH] [--slow-subscription-ms N]
//               [--payment instant|page] [--order-expiry-s N]
//
// Listens on 127.0.0.1 (port 0: any free port) and prints "listening <port>" on
// its output once ready. The remote configuration is served at
// /web-config_tg.json in the chosen form and at /config/<form>.json in each form;
// its only panel domain is this server. The enciphered forms need the private
// key: --key-file names a file with its 44 Base64 characters, created with a
// fresh key (mode 0600) when missing. The panel API has one demo account,
// demo@lumvik.test with the password demo12345; GET /_standin/requests lists the
// requests received (?clear=1 forgets them).
//
// Orders: with --payment instant (the default) a checkout pays its order at
// once; with --payment page it stays awaiting payment, and the payment link
// opens a demo payment page (/pay/<trade_no>) whose buttons pay or cancel it.
// --order-expiry-s N cancels orders still unpaid N seconds after they were
// made. Test hooks: GET /_standin/orders lists every order; POST
// /_standin/orders/<trade_no> with {"status": 0..4} moves one; POST
// /_standin/payment with {"mode": "instant"|"page"} switches the checkout.
// POST /_standin/answers with {"path", "status", "contentType", "body",
// "fillBytes", "tail", "delayMs"} answers that path so from now on (a body that
// is no text is sent as its JSON; "fillBytes" streams that many filler bytes
// with no length announced, then "tail"); {"path", "delayMs"} only delays the
// panel's own answer; {"path"} alone gives the path back.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "config_cipher.h"
#include "panel.h"

namespace {

int usage(const QString& reason) {
  std::fprintf(stderr, "lumvikPanel: %s\n", qPrintable(reason));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  panel::Options options;
  quint16 port = 0;
  QString keyFile;
  const auto args = app.arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    const auto& arg = args[i];
    const auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
    bool ok = true;
    if (arg == QLatin1String("--port")) {
      port = value().toUShort(&ok);
    } else if (arg == QLatin1String("--config-form")) {
      options.configForm = value();
    } else if (arg == QLatin1String("--key-file")) {
      keyFile = value();
    } else if (arg == QLatin1String("--slow-subscription-ms")) {
      options.slowSubscriptionMs = value().toInt(&ok);
    } else if (arg == QLatin1String("--payment")) {
      const auto payment = panel::paymentFromText(value());
      ok = payment.has_value();
      if (payment) options.payment = *payment;
    } else if (arg == QLatin1String("--order-expiry-s")) {
      options.orderExpirySeconds = value().toInt(&ok);
      ok = ok && options.orderExpirySeconds >= 0;
    } else {
      return usage(QStringLiteral("unknown argument ") + arg);
    }
    if (!ok) return usage(QStringLiteral("bad value for ") + arg);
  }

  if (!keyFile.isEmpty()) {
    QFile file(keyFile);
    if (!QFileInfo::exists(keyFile)) {
      if (!file.open(QIODevice::WriteOnly)) return usage(QStringLiteral("cannot write ") + keyFile);
      file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      file.write(panel::generatePrivateKey().toLatin1() + '\n');
      file.close();
    }
    if (!file.open(QIODevice::ReadOnly)) return usage(QStringLiteral("cannot read ") + keyFile);
    options.privateKey = QString::fromLatin1(file.readAll()).trimmed();
  }

  panel::Panel server(options);
  if (!server.listen(port)) return usage(QStringLiteral("cannot listen on port %1").arg(port));
  std::printf("listening %u\n", static_cast<unsigned>(server.port()));
  std::fflush(stdout);
  return app.exec();
}
