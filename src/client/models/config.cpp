/*
 * Turns the stored settings document into a Config and back. compatibleFromJson first lets migrate
 * rewrite old keys in the caller's JSON, and fromJson then reads the typed fields. The helpers
 * treat a missing key and a null alike and put the key before an error's text. A key renamed in
 * toJson must be renamed in fromJson too, or its value is lost on the next load.
 */
#include "models/config.h"

#include "base/json_parse.h"
#include "models/text_form.h"

namespace {

// Each level adds its own prefix while the error travels outward. Being noreturn, it lets
// objectList end in a catch block without returning a value.
[[noreturn]] void failKey(std::string_view key, const JsonReadError& error) {
  throw JsonReadError(std::string(key) + ": " + error.what());
}

// The value under `key` when it is an object; null for missing or null; any
// other kind is an error of the whole document.
const Json* nestedObject(const Json& object, std::string_view key) {
  const Json* value = jsonio::find(object, key);
  if (value && !value->is_object()) {
    // The error is thrown and caught on the spot just to gain the key's name.
    try {
      jsonio::throwKind("object", *value);
    } catch (const JsonReadError& e) {
      failKey(key, e);
    }
  }
  return value;
}

template <class T>
T nestedRecord(const Json& object, std::string_view key) {
  const Json* value = nestedObject(object, key);
  // A missing or null record is not an error and yields the type's defaults.
  if (!value) return T{};
  return jsonio::readKey<T>(key, *value);
}

// A list whose members must be objects, each read by the member's reader.
template <class T>
std::vector<T> objectList(const Json& object, std::string_view key) {
  const Json* value = jsonio::find(object, key);
  if (!value) return {};
  try {
    if (!value->is_array()) jsonio::throwKind("array", *value);
    std::vector<T> items;
    items.reserve(value->size());
    for (std::size_t i = 0; i < value->size(); ++i) {
      const Json& item = (*value)[i];
      // The inner catch adds the index and the outer one the key, so a bad third rule reads
      // "rules: [2]: ...". One bad member fails the whole list.
      try {
        if (!item.is_object()) jsonio::throwKind("object", item);
        items.push_back(T::fromJson(item));
      } catch (const JsonReadError& e) {
        throw JsonReadError("[" + std::to_string(i) + "]: " + e.what());
      }
    }
    return items;
  } catch (const JsonReadError& e) {
    failKey(key, e);
  }
}

// Ends migrate early from any depth. It is unrelated to the JSON exceptions, and
// compatibleFromJson catches it.
struct MigrationStop {};

// Room for `extra` more keys in `object`, its members moved into it.
void makeRoom(Json& object, std::size_t extra) {
  // The ordered map is a vector of pairs with const keys. Moving such a pair copies its key and
  // may throw, so a growing vector copies its elements instead.
  auto& members = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
  // With 14 members and a capacity of 15, two more keys need 16 places, so the members are moved
  // over.
  if (members.capacity() >= members.size() + extra) return;
  Json::object_t grown;
  grown.reserve(members.size() + extra);
  for (auto& [key, value] : members) grown.emplace_back(key, std::move(value));
  object = Json(std::move(grown));
}

// Unlike jsonio::find, this returns a pointer for a null value too, so callers test is_null
// themselves. Adding a key to the object can invalidate the pointer.
Json* member(Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

void migrate(Json& o) {
  // Room for the keys added below: grown in place, the ordered map would copy
  // the members already there (all profiles and rules) whole.
  makeRoom(o, 2);

  // 1. A numeric current profile id becomes its decimal text.
  if (Json* id = member(o, "currentProfileId"); id && (id->is_number_integer() || id->is_number_unsigned()))
    *id = id->dump();

  // 2. The old top-level access control moves into the VPN settings.
  if (Json* access = member(o, "accessControl"); access && !access->is_null()) {
    // Stopping here also skips steps 3 and 4.
    if (!access->is_object()) throw MigrationStop{};
    const Json* enabled = member(o, "isAccessControl");
    (*access)["enable"] = enabled ? *enabled : Json(nullptr);
    // The value is copied, and the old key stays in the document. fromJson does not read that key
    // and toJson does not write it, so it disappears with the next save.
    if (Json* vpn = member(o, "vpnProps"); vpn && !vpn->is_null()) {
      if (!vpn->is_object()) throw MigrationStop{};
      (*vpn)["accessControl"] = *access;
    }
  }

  // 3. Scripts once lived under "scriptProps".
  if (const Json* scripts = member(o, "scripts"); !scripts || scripts->is_null()) {
    if (Json* props = member(o, "scriptProps"); props && !props->is_null()) {
      if (!props->is_object()) throw MigrationStop{};
      const Json* inner = member(*props, "scripts");
      // Copied before the insertion, which may move the members of o and leave inner dangling.
      const Json moved = inner ? *inner : Json(nullptr);
      o["scripts"] = moved;
    }
  }

  // 4. IPv6 is switched on once in documents of versions before the migration.
  const Json* migrated = member(o, "ipv6Migrated");
  // Checked before get<bool>, which would throw on another kind. Missing, null and false all count
  // as not yet migrated.
  if (migrated && !migrated->is_null() && !migrated->is_boolean()) throw MigrationStop{};
  if (!migrated || migrated->is_null() || !migrated->get<bool>()) {
    // Set before the patch is examined, so the step counts as done even if a malformed patch stops
    // it, and a later choice to switch IPv6 off is not overridden.
    o["ipv6Migrated"] = true;
    if (Json* patch = member(o, "patchKarvoConfig"); patch && !patch->is_null()) {
      if (!patch->is_object()) throw MigrationStop{};
      (*patch)["ipv6"] = true;
      // Looked up after "ipv6" is written, since that insertion may move the members of the patch.
      if (Json* dns = member(*patch, "dns"); dns && !dns->is_null()) {
        if (!dns->is_object()) throw MigrationStop{};
        (*dns)["ipv6"] = true;
      }
    }
  }
}

}  // namespace

Config Config::freshInstall() {
  Config config;
  config.ipv6Migrated = true;
  return config;
}

Config Config::fromJson(const Json& json) {
  const auto& o = jsonio::object(json, "Config");
  Config c;
  {
    // Fetched outside the try because nestedObject already names the key in its error; inside, the
    // name would appear twice.
    const Json* app = nestedObject(o, "appSetting");
    try {
      c.appSetting = AppSettingProps::safeFromJson(app);
    } catch (const JsonReadError& e) {
      failKey("appSetting", e);
    }
  }
  c.profiles = objectList<Profile>(o, "profiles");
  c.hotKeyActions = objectList<HotKeyAction>(o, "hotKeyActions");
  c.currentProfileId = jsonio::optional<QString>(o, "currentProfileId");
  c.overrideDns = jsonio::field<bool>(o, "overrideDns", false);
  // Not read with nestedRecord, which would turn a missing value into a default DAV instead of
  // leaving it absent.
  if (const Json* dav = nestedObject(o, "dav")) c.dav = jsonio::readKey<DAV>("dav", *dav);
  c.networkProps = nestedRecord<NetworkProps>(o, "networkProps");
  c.vpnProps = nestedRecord<VpnProps>(o, "vpnProps");
  // The safe reader handles errors inside the object, but a value that is not an object still
  // fails in nestedObject.
  c.themeProps = ThemeProps::safeFromJson(nestedObject(o, "themeProps"));
  c.proxiesStyle = nestedRecord<ProxiesStyle>(o, "proxiesStyle");
  c.windowProps = nestedRecord<WindowProps>(o, "windowProps");
  c.patchKarvoConfig = nestedRecord<KarvoConfig>(o, "patchKarvoConfig");
  c.scripts = objectList<Script>(o, "scripts");
  c.rules = objectList<Rule>(o, "rules");
  c.ipv6Migrated = jsonio::field<bool>(o, "ipv6Migrated", false);
  return c;
}

Config Config::compatibleFromJson(Json& json) {
  if (json.is_object()) {
    try {
      migrate(json);
    } catch (const MigrationStop&) {
      // A malformed old-format value ends the migration; what was done stays.
    } catch (const nlohmann::json::exception&) {
    }
  }
  // Runs even after a stopped migration, on the document as far as it was changed. A value that is
  // no object arrives here untouched.
  return fromJson(json);
}

Json Config::toJson() const {
  // The number equals the count of keys added below and should change with them.
  return jsonio::ObjectWriter(15)
      .add("appSetting", appSetting.toJson())
      .add("profiles", jsonio::write(profiles))
      .add("hotKeyActions", jsonio::write(hotKeyActions))
      .add("currentProfileId", jsonio::write(currentProfileId))
      .add("overrideDns", overrideDns)
      .add("dav", jsonio::write(dav))
      .add("networkProps", networkProps.toJson())
      .add("vpnProps", vpnProps.toJson())
      .add("themeProps", themeProps.toJson())
      .add("proxiesStyle", proxiesStyle.toJson())
      .add("windowProps", windowProps.toJson())
      .add("patchKarvoConfig", patchKarvoConfig.toJson())
      .add("scripts", jsonio::write(scripts))
      .add("rules", jsonio::write(rules))
      .add("ipv6Migrated", ipv6Migrated)
      .take();
}

QString Config::toString() const {
  return TextForm(QStringLiteral("Config"))
      .add("appSetting", appSetting)
      .add("profiles", profiles)
      .add("hotKeyActions", hotKeyActions)
      .add("currentProfileId", currentProfileId)
      .add("overrideDns", overrideDns)
      .add("dav", dav)
      .add("networkProps", networkProps)
      .add("vpnProps", vpnProps)
      .add("themeProps", themeProps)
      .add("proxiesStyle", proxiesStyle)
      .add("windowProps", windowProps)
      .add("patchKarvoConfig", patchKarvoConfig)
      .add("scripts", scripts)
      .add("rules", rules)
      .add("ipv6Migrated", ipv6Migrated)
      .str();
}

// The result is a copy, so changing it leaves the config as it was.
std::optional<Profile> ConfigExt::currentProfile(const Config& config) {
  return ProfilesExt::getProfile(config.profiles, config.currentProfileId);
}
