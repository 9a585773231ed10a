// GET /appliances/{guid}/audit-log: the free-form request body and one page of
// entries with its paging counters.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "quorsvc/models/any.h"
#include "quorsvc/models/audit_log_model.h"

namespace quorsvc::models {

using AppliancesGUIDAuditLogGetRequest = Any;

// Always valid.
struct AppliancesGUIDAuditLogGetResponseMeta {
  // The counters start at zero in a default-built document, so a zero alone does not prove that
  // the service sent one.
  std::int64_t Count{};
  std::int64_t CurrentPage{};
  std::int64_t FirstPage{};
  std::int64_t LastPage{};
  std::int64_t PerPage{};
  std::int64_t TotalPages{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Count, "count"),          QUORSVC_FIELD(CurrentPage, "current_page"),
        QUORSVC_FIELD(FirstPage, "first_page"), QUORSVC_FIELD(LastPage, "last_page"),
        QUORSVC_FIELD(PerPage, "per_page"),     QUORSVC_FIELD(TotalPages, "total_pages"),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDAuditLogGetResponseMeta);
};

struct AppliancesGUIDAuditLogGetResponse {
  // Entries are held by pointer, and the optional tells a missing list from a page without
  // entries.
  std::optional<std::vector<std::shared_ptr<AuditLogModel>>> Data{};
  models::Links Links{};
  // Null by default, which keeps missing counters apart from counters that are all zero; test it
  // before paging on CurrentPage or LastPage.
  std::shared_ptr<AppliancesGUIDAuditLogGetResponseMeta> Meta{};

  static constexpr auto Fields() {
    // meta declares no checks on its own members, so the entries in data are what can fail here.
    return std::tuple{
        QUORSVC_FIELD(Data, "data", kAlways, CheckEach("data.")),
        QUORSVC_FIELD(Links, "links"),
        QUORSVC_FIELD(Meta, "meta", Check("meta")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDAuditLogGetResponse);
};

}  // namespace quorsvc::models
