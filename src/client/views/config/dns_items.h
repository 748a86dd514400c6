#pragma once

// The DNS page: the override switch, the DNS options and the fallback filter.
// Each row edits one field of the DNS section of the kernel settings patch.

#include <QWidget>
#include <vector>

[[nodiscard]] std::vector<QWidget*> dnsOptions();
[[nodiscard]] std::vector<QWidget*> fallbackFilterOptions();

class DnsListView final : public QWidget {
  Q_OBJECT
 public:
  explicit DnsListView(QWidget* parent = nullptr);
};

// The DNS page with its reset action, as the tools page opens it.
[[nodiscard]] QWidget* dnsPage();
