// The script engine proper: SpiderMonkey runtimes for user scripts. Built as a
// module of its own (norvale_script, beside the programs) that the client loads
// on the first evaluation, so the engine's libraries stay out of start-up.

#include "script/runtime/script_runtime.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <unistd.h>
#endif
#include <cstdio>

// Rooted values link themselves into the context's list of roots on the stack,
// which GCC's dangling-pointer check takes for a mistake once inlined.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/CharacterEncoding.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Context.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/friend/ErrorMessages.h>
#include <js/Exception.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/JSON.h>
#include <js/Promise.h>
#include <js/PropertyAndElement.h>
#include <js/RealmOptions.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/String.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include "base/outside_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Thrown inside the module and handed to the client, which words it.
ScriptFailure failure(ScriptFailure::Kind kind) {
  ScriptFailure failed;
  failed.kind = kind;
  return failed;
}

constexpr std::size_t kNativeStackQuotaBytes = 4u * 1024 * 1024;
// The engine's own ceiling on its object heap stands above the script's memory
// limit, so the limit's check (with its clear message) comes first.
constexpr std::size_t kHeapCeilingMargin = 64u * 1024 * 1024;
// How often a running script's memory is looked at.
constexpr auto kMemoryCheckInterval = std::chrono::milliseconds(50);
std::uint32_t heapCeiling(std::size_t memoryLimit) {
  const std::size_t ceiling = memoryLimit + kHeapCeilingMargin;
  return static_cast<std::uint32_t>(std::min<std::size_t>(ceiling, UINT32_MAX));
}

// The memory the whole process holds: only a hint that the script's own count
// may be stale (see Evaluation::memoryExceeded).
std::size_t residentBytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize;
#else
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (!file) return 0;
  unsigned long total = 0;
  unsigned long resident = 0;
  const int read = std::fscanf(file, "%lu %lu", &total, &resident);
  std::fclose(file);
  if (read != 2) return 0;
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

// Puts `fetch` on the global object. The native half only carries one request
// and answers with JSON text; the response object and errors are made here.
constexpr const char* kFetchPrelude = R"JS(
(function (request) {
  "use strict";
  class Headers {
    constructor(entries) { this._entries = entries.map(([k, v]) => [String(k).toLowerCase(), String(v)]); }
    get(name) {
      const key = String(name).toLowerCase();
      const values = this._entries.filter(([k]) => k === key).map(([, v]) => v);
      return values.length ? values.join(", ") : null;
    }
    has(name) { return this.get(name) !== null; }
    forEach(callback) { for (const [k, v] of this._entries) callback(v, k, this); }
  }
  class Response {
    constructor(reply) {
      this.status = reply.status;
      this.statusText = reply.statusText;
      this.ok = reply.status >= 200 && reply.status < 300;
      this.url = reply.url;
      this.headers = new Headers(reply.headers);
      this._body = reply.body;
    }
    async text() { return this._body; }
    async json() { return JSON.parse(this._body); }
  }
  globalThis.fetch = async function fetch(input, init) {
    init = init || {};
    const url = input !== null && typeof input === "object" && "url" in input ? input.url : input;
    const pairs = [];
    const headers = init.headers;
    if (headers instanceof Headers) headers.forEach((v, k) => pairs.push([k, v]));
    else if (Array.isArray(headers)) for (const [k, v] of headers) pairs.push([String(k), String(v)]);
    else if (headers) for (const k of Object.keys(headers)) pairs.push([k, String(headers[k])]);
    const method = String(init.method || "GET").toUpperCase();
    const body = init.body === undefined || init.body === null ? null : String(init.body);
    const reply = JSON.parse(request(String(url), method, JSON.stringify(pairs), body));
    if (reply.error !== undefined) throw new TypeError(reply.error);
    return new Response(reply);
  };
})(globalThis.__request);
delete globalThis.__request;
)JS";

// Built-ins that make one long text or one large array in a single call pass
// the memory limit before the next look at the memory can come (no look sees
// inside a call, and some build in a buffer no count holds until they return):
// each is measured before it runs, and a result past the limit stops the script
// at once. They are the ones whose result can be far larger than what the
// script already holds: repeat and pad, fill and slice over a long length,
// an array from a long array-like, concat of one array many times, split into characters, the keys and values of
// a long text, JSON parsed into many values, URI encoding and escape, and typed
// arrays and buffers made from a length. Join and toLocaleString, of arrays and
// typed arrays, and JSON.stringify cannot be measured before (an element's
// text is known only once its own toString or toJSON made it): they count what
// they write as they write it instead. Every method of a text, iterating it
// and the regular expressions' methods measure the text they read, as a text
// joined in pieces is made whole there. The measure is a lower bound. A text
// joined in pieces that the script indexes, compares or uses as a key is made
// whole by the engine itself, with no call to measure; the next look at the
// memory counts it. The prelude gives `write`, which writes the result of
// `main` (or a thrown object) as JSON through the same counted JSON.stringify
// (texts joined while the script ran cost nothing until then).
constexpr const char* kMemoryPrelude = R"JS(
(function (stop, limit) {
  "use strict";
  // The built-ins used here, taken before the script can change them.
  const call = Function.prototype.call.bind(Function.prototype.call);
  const construct = Reflect.construct;
  const apply = Reflect.apply;
  const toText = String;
  const textOf = (value) => `${value}`;
  const { trunc, max, min } = Math;
  const isFinite = Number.isFinite;
  const objectOf = Object;
  const keys = Object.keys;
  const isArray = Array.isArray;
  const isView = ArrayBuffer.isView;
  const BufferType = ArrayBuffer;
  const defineProperty = Object.defineProperty;
  const SeenSet = Set;
  const SizeMap = Map;
  const { has, add } = Set.prototype;
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapHas = Map.prototype.has;
  const stringIndexOf = String.prototype.indexOf;
  const charCodeAt = String.prototype.charCodeAt;
  const stringValueOf = String.prototype.valueOf;
  const namesOf = Object.getOwnPropertyNames;
  const StringObject = String;
  const ProxyOf = Proxy;
  const Refused = TypeError;
  const global = globalThis;
  // What one element of an array holds, and what one key or one-character text
  // made for an index of a text holds with it.
  const slotBytes = 8;
  const keyBytes = 64;
  const whole = (value) => {
    const n = trunc(Number(value));
    return isFinite(n) && n > 0 ? n : 0;
  };
  const lengthOf = (object) => whole(object.length);
  // The start or end of a range over `length` as the built-ins read it.
  const position = (value, length, fallback) => {
    if (value === undefined) return fallback;
    const n = trunc(Number(value));
    if (n !== n) return 0;
    return n < 0 ? max(length + n, 0) : min(n, length);
  };
  const rangeLength = (length, args) => max(position(args[1], length, length) - position(args[0], length, 0), 0);
  const checked = (size) => {
    if (size > limit) stop();
    return size;
  };
  // Replaces holder[name] with a function that measures its call first;
  // `check` may give the arguments to pass on (each converted once).
  const guard = (holder, name, check) => {
    const original = holder[name];
    const guarded = {
      [name](...args) {
        const passed = check(this, args);
        return apply(original, this, passed === undefined ? args : passed);
      },
    }[name];
    defineProperty(guarded, "length", { value: original.length });
    defineProperty(holder, name, { value: guarded, writable: true, configurable: true });
  };

  // The length of what a built-in writes for `text`, at `unitLength(code)` for
  // each UTF-16 code unit, when that can pass the limit: a text that cannot,
  // even at `most` per unit, is not read at all. Stops as soon as it passes.
  const writtenLength = (text, most, unitLength) => {
    const n = text.length;
    if (n * most <= limit) return n;
    let total = 0;
    for (let i = 0; i < n; i++) {
      total += unitLength(call(charCodeAt, text, i));
      if (total > limit) stop();
    }
    return total;
  };
  // The ASCII characters each writes as they are.
  const keptSet = (characters) => {
    const kept = [];
    for (let i = 0; i < 128; i++) kept[i] = false;
    for (let i = 0; i < characters.length; i++) kept[call(charCodeAt, characters, i)] = true;
    return kept;
  };
  const alphanumeric = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // A surrogate stands for half of a 12-character pair, or makes the call fail.
  const percentEncoded = (kept) => (code) => (code < 128 ? (kept[code] ? 1 : 3) : code < 0x800 ? 6 : code >= 0xd800 && code < 0xe000 ? 6 : 9);
  const encodedLength = {
    encodeURIComponent: percentEncoded(keptSet(alphanumeric + "-_.!~*'()")),
    encodeURI: percentEncoded(keptSet(alphanumeric + "-_.!~*'();/?:@&=+$,#")),
    escape: ((kept) => (code) => (code < 128 ? (kept[code] ? 1 : 3) : code < 256 ? 3 : 6))(keptSet(alphanumeric + "@*_+-./")),
  };
  for (const name of ["encodeURIComponent", "encodeURI", "escape"]) {
    const unitLength = encodedLength[name];
    guard(global, name, (self, args) => {
      const text = textOf(args[0]);
      writtenLength(text, 9, unitLength);
      return [text];
    });
  }
  // A text written as JSON: controls and the two escaped characters grow.
  const jsonUnitLength = (code) =>
    code >= 0x20 ? (code === 0x22 || code === 0x5c ? 2 : 1) : code === 8 || code === 9 || code === 10 || code === 12 || code === 13 ? 2 : 6;
  const jsonTextLength = (text) => writtenLength(text, 6, jsonUnitLength) + 2;

  const stringProto = String.prototype;
  guard(stringProto, "repeat", (self, args) => {
    if (self !== null && self !== undefined) checked(toText(self).length * whole(args[0]));
  });
  guard(stringProto, "padStart", (self, args) => {
    if (self !== null && self !== undefined) checked(max(toText(self).length, whole(args[0])));
  });
  guard(stringProto, "padEnd", (self, args) => {
    if (self !== null && self !== undefined) checked(max(toText(self).length, whole(args[0])));
  });
  // Into characters, or at each place a text separator stands; a regular
  // expression splits step by step, where the memory is looked at.
  guard(stringProto, "split", (self, args) => {
    if (self === null || self === undefined) return undefined;
    const separator = args[0];
    if (separator === undefined || (separator !== null && (typeof separator === "object" || typeof separator === "function")))
      return undefined;
    const text = toText(self);
    const by = textOf(separator);
    const most = args[1] === undefined ? Infinity : whole(args[1]);
    let pieces = 0;
    if (by.length === 0) {
      pieces = min(text.length, most);
    } else {
      for (let at = call(stringIndexOf, text, by); at >= 0 && pieces < most; at = call(stringIndexOf, text, by, at + by.length)) {
        pieces += 1;
        checked(pieces * slotBytes);
      }
      pieces = min(pieces + 1, most);
    }
    checked(pieces * slotBytes);
    return [by, args[1]];
  });

  // Any other method of a text reads the text whole, and a text built by
  // joining (held in pieces until then) is made whole first, in that one
  // step: its length is measured before. Iterating a text (for…of, spreading
  // it, Array.from) reads it whole too.
  const measuredAlready = new SeenSet(["constructor", "toString", "valueOf", "repeat", "padStart", "padEnd", "split"]);
  const ownLength = (self) => {
    if (typeof self === "string") return self.length;
    if (self instanceof StringObject) return call(stringValueOf, self).length;
    return 0;
  };
  const stringNames = [...namesOf(stringProto), Symbol.iterator];
  for (let i = 0; i < stringNames.length; i++) {
    const name = stringNames[i];
    if (call(has, measuredAlready, name) || typeof stringProto[name] !== "function") continue;
    guard(stringProto, name, (self) => {
      checked(ownLength(self));
    });
  }

  // A regular expression reads the text it is given whole.
  for (const name of ["exec", "test", Symbol.match, Symbol.matchAll, Symbol.replace, Symbol.search, Symbol.split])
    guard(RegExp.prototype, name, (self, args) => {
      checked(ownLength(args[0]));
    });

  const arrayProto = Array.prototype;
  // Join (and toString and template texts through it) and toLocaleString, of
  // arrays and of typed arrays, in measured steps: each element's text is made
  // once, in the order and the way the built-in makes it, and counted as it
  // comes; the texts are joined a bounded piece at a time, and the pieces
  // (held beside the whole text while it is made) counted once more before the
  // last step. No element's text can pass the limit unseen, whatever makes it
  // (an object's own toString, a long number). An array that meets itself
  // while it is joined adds nothing there, as in the built-in.
  const setDelete = Set.prototype.delete;
  const nativeJoin = arrayProto.join;
  const joining = new SeenSet();
  const pieceItems = 4096;
  const pieceLength = 1 << 20;
  const joinInSteps = (object, length, separator, textOfItem) => {
    if (call(has, joining, object)) return "";
    call(add, joining, object);
    try {
      let total = checked(length > 1 ? (length - 1) * separator.length : 0);
      const pieces = [];
      let piece = [];
      let pieceSize = 0;
      for (let i = 0; i < length; i++) {
        const item = object[i];
        const text = item === undefined || item === null ? "" : textOfItem(item);
        total = checked(total + text.length);
        piece[piece.length] = text;
        pieceSize += text.length;
        if (piece.length >= pieceItems || pieceSize >= pieceLength) {
          pieces[pieces.length] = apply(nativeJoin, piece, [separator]);
          piece = [];
          pieceSize = 0;
        }
      }
      if (pieces.length === 0) return apply(nativeJoin, piece, [separator]);
      if (piece.length > 0) pieces[pieces.length] = apply(nativeJoin, piece, [separator]);
      checked(2 * total);
      return apply(nativeJoin, pieces, [separator]);
    } finally {
      call(setDelete, joining, object);
    }
  };
  const separatorOf = (value) => (value === undefined ? "," : textOf(value));
  const localeTextOf = (args) => (item) => textOf(apply(item.toLocaleString, item, args));
  // Replaces holder[name] with `implementation`, keeping the name and length.
  const replace = (holder, name, implementation) => {
    const length = holder[name].length;
    const replaced = {
      [name](...args) {
        return implementation(this, args);
      },
    }[name];
    defineProperty(replaced, "length", { value: length });
    defineProperty(holder, name, { value: replaced, writable: true, configurable: true });
  };
  const requireObject = (self, name) => {
    if (self === null || self === undefined) throw new Refused(`Array.prototype.${name} called on null or undefined`);
    return objectOf(self);
  };
  replace(arrayProto, "join", (self, args) => {
    const object = requireObject(self, "join");
    const length = lengthOf(object);
    return joinInSteps(object, length, separatorOf(args[0]), textOf);
  });
  replace(arrayProto, "toLocaleString", (self, args) => {
    const object = requireObject(self, "toLocaleString");
    return joinInSteps(object, lengthOf(object), ",", localeTextOf(args));
  });
  // A typed array's length is its own, and only a typed array is taken (an
  // empty or detached one goes to the built-in, with its answer or its error).
  const typedProto = Object.getPrototypeOf(Int8Array.prototype);
  const typedLength = Object.getOwnPropertyDescriptor(typedProto, "length").get;
  for (const name of ["join", "toLocaleString"]) {
    const native = typedProto[name];
    replace(typedProto, name, (self, args) => {
      const length = call(typedLength, self);
      if (length === 0) return apply(native, self, args);
      return name === "join"
        ? joinInSteps(self, length, separatorOf(args[0]), textOf)
        : joinInSteps(self, length, ",", localeTextOf(args));
    });
  }
  guard(arrayProto, "fill", (self, args) => {
    if (self !== null && self !== undefined) checked(rangeLength(lengthOf(objectOf(self)), [args[1], args[2]]) * slotBytes);
  });
  guard(arrayProto, "slice", (self, args) => {
    if (self !== null && self !== undefined) checked(rangeLength(lengthOf(objectOf(self)), args) * slotBytes);
  });
  guard(arrayProto, "concat", (self, args) => {
    if (self === null || self === undefined) return;
    let total = isArray(self) ? lengthOf(self) : 1;
    for (let i = 0; i < args.length; i++) total += isArray(args[i]) ? lengthOf(args[i]) : 1;
    checked(total * slotBytes);
  });
  // An array made from an array-like (not iterable) holds a slot for each
  // index of its length.
  const iteratorKey = Symbol.iterator;
  guard(Array, "from", (self, args) => {
    const source = args[0];
    if (source === null || source === undefined || typeof source === "string") return;
    const object = objectOf(source);
    if (typeof object[iteratorKey] !== "function") checked(lengthOf(object) * slotBytes);
  });

  // Every index of a text, or of a typed array, becomes a key of its own.
  const indexCount = (value) => {
    if (typeof value === "string") return value.length;
    if (value instanceof StringObject) return toText(value).length;
    if (isView(value) && typeof value.length === "number") return value.length;
    return 0;
  };
  for (const name of ["keys", "values", "entries", "getOwnPropertyNames"])
    guard(Object, name, (self, args) => {
      checked(indexCount(args[0]) * keyBytes);
    });
  guard(Reflect, "ownKeys", (self, args) => {
    checked(indexCount(args[0]) * keyBytes);
  });

  // JSON.stringify counts what it writes as it writes it: each value as the
  // serializer takes it (after its toJSON and the script's replacer), with
  // the key it stands under, and stops once past the limit. A value written at
  // many places (a shared object or text, what a toJSON gives each time) is
  // counted at each. It runs with a replacer of its own: the script's function
  // is called inside it, and a list of keys is kept by writing, for each
  // object, a stand-in that has those keys alone, in the list's order (one
  // stand-in for each object, so that a cycle is still found). Punctuation
  // and indentation are not counted; what is written counts twice, as the text
  // being written and the text made of it are held at once before the call
  // returns (as a join's pieces and its whole text are).
  const nativeStringify = JSON.stringify;
  const NumberObject = Number;
  const BooleanObject = Boolean;
  const BigIntObject = BigInt;
  const numberValueOf = Number.prototype.valueOf;
  // Whether `value` holds the primitive that `valueOf` reads (a boxed text or number).
  const holds = (valueOf, value) => {
    try {
      call(valueOf, value);
      return true;
    } catch (e) {
      return false;
    }
  };
  // The keys of a list, as JSON.stringify reads them.
  const keyList = (list) => {
    const names = [];
    const seen = new SeenSet();
    const n = lengthOf(list);
    for (let i = 0; i < n; i++) {
      const item = list[i];
      let name;
      if (typeof item === "string") name = item;
      else if (typeof item === "number") name = textOf(item);
      else if (item !== null && typeof item === "object" && (holds(stringValueOf, item) || holds(numberValueOf, item)))
        name = textOf(item);
      else continue;
      if (!call(has, seen, name)) {
        call(add, seen, name);
        names[names.length] = name;
      }
    }
    return names;
  };
  // Written as the primitive it holds, not as an object with keys.
  const boxed = (value) =>
    value instanceof StringObject || value instanceof NumberObject || value instanceof BooleanObject ||
    value instanceof BigIntObject;
  const keptKeys = (names) => {
    const standIns = new SizeMap();
    const handler = { ownKeys: () => names };
    return (value) => {
      if (value === null || typeof value !== "object" || isArray(value) || boxed(value)) return value;
      if (call(mapHas, standIns, value)) return call(mapGet, standIns, value);
      const held = {};
      for (let i = 0; i < names.length; i++)
        defineProperty(held, names[i], { value: value[names[i]], enumerable: true, writable: true, configurable: true });
      const standIn = new ProxyOf(held, handler);
      call(mapSet, standIns, value, standIn);
      return standIn;
    };
  };
  // What `value` adds when written: nothing for what is left out (undefined,
  // a function, a symbol), a text's escaped length, at least 1 otherwise.
  const writtenSize = (value) => {
    const type = typeof value;
    if (type === "string") return jsonTextLength(value);
    if (value === null) return 4;
    if (type === "object") {
      if (value instanceof StringObject && holds(stringValueOf, value)) return jsonTextLength(call(stringValueOf, value));
      return 1;
    }
    return type === "number" || type === "boolean" || type === "bigint" ? 1 : 0;
  };
  const stringify = (value, replacer, space) => {
    const given = typeof replacer === "function" ? replacer : undefined;
    const keep = given === undefined && isArray(replacer) ? keptKeys(keyList(replacer)) : undefined;
    let written = 0;
    const counting = function (key, item) {
      let value = given === undefined ? item : call(given, this, key, item);
      if (keep !== undefined) value = keep(value);
      let size = writtenSize(value);
      // A key is written with its value ("key":), the whole value's none.
      if (size > 0 && key !== "" && !isArray(this)) size += textOf(key).length + 3;
      written += size;
      checked(2 * written);
      return value;
    };
    return apply(nativeStringify, JSON, [value, counting, space]);
  };
  replace(JSON, "stringify", (self, args) => stringify(args[0], args[1], args[2]));

  // Parsing JSON makes at least a slot for each value of an array or an
  // object, and values stand between commas: "[0,0,…]" holds four times its
  // text. The commas are counted only for a text that could pass the limit.
  guard(JSON, "parse", (self, args) => {
    const text = textOf(args[0]);
    const n = checked(text.length);
    if (n * (slotBytes / 2) > limit) {
      let values = 1;
      for (let at = call(stringIndexOf, text, ","); at >= 0; at = call(stringIndexOf, text, ",", at + 1)) {
        values += 1;
        checked(values * slotBytes);
      }
    }
    return [text, args[1]];
  });

  // Typed arrays and buffers made from a length (or from the length of an
  // array-like), measured before they are made.
  const guardConstructor = (name, bytesOf) => {
    const original = global[name];
    if (typeof original !== "function") return;
    const guarded = new ProxyOf(original, {
      construct(target, args, newTarget) {
        checked(bytesOf(args, target));
        return construct(target, args, newTarget === guarded ? target : newTarget);
      },
    });
    defineProperty(original.prototype, "constructor", { value: guarded, writable: true, configurable: true });
    defineProperty(global, name, { value: guarded, writable: true, configurable: true });
  };
  guardConstructor("ArrayBuffer", (args) => whole(args[0]));
  for (const name of ["Int8Array", "Uint8Array", "Uint8ClampedArray", "Int16Array", "Uint16Array", "Int32Array",
                      "Uint32Array", "Float32Array", "Float64Array", "BigInt64Array", "BigUint64Array"])
    guardConstructor(name, (args, target) => {
      const source = args[0];
      let count = 0;
      if (source === null || (typeof source !== "object" && typeof source !== "function")) count = whole(source);
      else if (!(source instanceof BufferType) && typeof source.length !== "undefined") count = lengthOf(source);
      return count * target.BYTES_PER_ELEMENT;
    });

  return function write(value) {
    return stringify(value);
  };
})(globalThis.__stopForMemory, globalThis.__memoryLimit);
)JS";

class Evaluation;

// The engine for the whole process: initialised once, on the first use, shut
// down at exit after every evaluation has ended.
class Engine {
 public:
  static Engine& instance() {
    static Engine engine;
    return engine;
  }

  [[nodiscard]] bool ready() const { return ready_; }

  void enter(Evaluation* evaluation);
  void leave(Evaluation* evaluation);

 private:
  Engine() : ready_(JS_Init()) {}
  ~Engine();

  bool ready_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::set<Evaluation*> running_;
};

// One runtime, its global object and the watch over its time limit.
class Evaluation {
 public:
  Evaluation(Clock::time_point deadline, std::size_t memoryLimit, const FetchFunction& fetch,
             std::shared_ptr<const std::atomic<bool>> stop)
      : deadline_(deadline), memoryLimit_(memoryLimit), fetch_(fetch), stop_(std::move(stop)) {}
  Evaluation(const Evaluation&) = delete;
  Evaluation& operator=(const Evaluation&) = delete;

  ~Evaluation() {
    stopWatch();
    memoryInfo_.reset();
    if (cx_) {
      Engine::instance().leave(this);
      JS_DestroyContext(cx_);
    }
  }

  void start() {
    cx_ = JS_NewContext(heapCeiling(memoryLimit_));
    if (!cx_) throw failure(ScriptFailure::Kind::engineDown);
    JS_SetNativeStackQuota(cx_, kNativeStackQuotaBytes);
    JS_SetContextPrivate(cx_, this);
    // The internal job queue runs the promise jobs of async functions.
    if (!js::UseInternalJobQueues(cx_) || !JS::InitSelfHostedCode(cx_))
      throw failure(ScriptFailure::Kind::engineDown);
    JS_AddInterruptCallback(cx_, &Evaluation::onInterrupt);
    Engine::instance().enter(this);
    watch_ = std::thread([this] { watch(); });
  }

  [[nodiscard]] JSContext* cx() const { return cx_; }
  [[nodiscard]] bool timedOut() const { return timedOut_; }
  [[nodiscard]] bool outOfMemory() const { return outOfMemory_; }
  [[nodiscard]] bool stopped() const { return timedOut_ || outOfMemory_ || cancelled_; }
  [[nodiscard]] std::size_t memoryLimit() const { return memoryLimit_; }

  // Starts counting the memory of the script's realm (entered on this context).
  void watchMemory() {
    memoryInfo_ = std::make_unique<JS::PersistentRootedObject>(cx_, js::gc::NewMemoryInfoObject(cx_));
    if (!*memoryInfo_) memoryInfo_.reset();
    residentMark_ = residentBytes();
  }
  [[nodiscard]] Clock::time_point deadline() const { return deadline_; }
  [[nodiscard]] const FetchFunction& fetch() const { return fetch_; }

  // A step would pass the memory limit: the script stops.
  void exceedMemory() { outOfMemory_ = true; }

  // From any thread.
  void cancel() {
    cancelled_ = true;
    if (cx_) JS_RequestInterruptCallback(cx_);
  }

  static Evaluation& of(JSContext* cx) { return *static_cast<Evaluation*>(JS_GetContextPrivate(cx)); }

 private:
  static bool onInterrupt(JSContext* cx) {
    Evaluation& evaluation = of(cx);
    if (!evaluation.stopped() && evaluation.memoryExceeded()) evaluation.outOfMemory_ = true;
    return !evaluation.stopped();
  }

  // The engine's own count of the script's zone: its objects' heap and the
  // memory their elements, texts and buffers hold.
  std::optional<double> zoneBytes() {
    if (!memoryInfo_) return std::nullopt;
    JS::RootedValue zone(cx_);
    if (!JS_GetProperty(cx_, *memoryInfo_, "zone", &zone) || !zone.isObject()) return std::nullopt;
    JS::RootedObject counts(cx_, &zone.toObject());
    JS::RootedValue heap(cx_);
    JS::RootedValue held(cx_);
    if (!JS_GetProperty(cx_, counts, "gcBytes", &heap) || !JS_GetProperty(cx_, counts, "mallocBytes", &held) ||
        !heap.isNumber() || !held.isNumber())
      return std::nullopt;
    return heap.toNumber() + held.toNumber();
  }

  // On the script's thread, between two steps of the script.
  bool memoryExceeded() {
    const auto limit = static_cast<double>(memoryLimit_);
    auto counted = zoneBytes();
    if (!counted) return false;
    if (*counted > limit) return true;
    // Objects that never left the young generation are not in the zone's count
    // yet, nor are the buffers they grew. When the process grew by more than
    // the limit, a full collection moves them into the count, and the count
    // decides; the next such look waits for as much growth again.
    const std::size_t resident = residentBytes();
    if (resident <= residentMark_ + memoryLimit_ / 2) return false;
    JS_GC(cx_);
    residentMark_ = residentBytes();
    counted = zoneBytes();
    return counted && *counted > limit;
  }

  void watch() {
    std::unique_lock lock(watchMutex_);
    while (!finished_) {
      const auto next = std::min(deadline_, Clock::now() + kMemoryCheckInterval);
      if (watchCondition_.wait_until(lock, next, [this] { return finished_; })) return;
      if (stop_ && stop_->load()) {
        cancel();
        return;
      }
      if (Clock::now() >= deadline_) {
        timedOut_ = true;
        JS_RequestInterruptCallback(cx_);
        return;
      }
      // The memory check runs in the interrupt callback, on the script's thread.
      JS_RequestInterruptCallback(cx_);
    }
  }

  void stopWatch() {
    {
      std::lock_guard lock(watchMutex_);
      finished_ = true;
    }
    watchCondition_.notify_all();
    if (watch_.joinable()) watch_.join();
  }

  JSContext* cx_ = nullptr;
  Clock::time_point deadline_;
  std::size_t memoryLimit_;
  const FetchFunction& fetch_;
  std::shared_ptr<const std::atomic<bool>> stop_;
  std::unique_ptr<JS::PersistentRootedObject> memoryInfo_;
  std::size_t residentMark_ = 0;
  std::atomic<bool> timedOut_{false};
  std::atomic<bool> outOfMemory_{false};
  std::atomic<bool> cancelled_{false};
  std::thread watch_;
  std::mutex watchMutex_;
  std::condition_variable watchCondition_;
  bool finished_ = false;
};

void Engine::enter(Evaluation* evaluation) {
  std::lock_guard lock(mutex_);
  running_.insert(evaluation);
  if (stopping_) evaluation->cancel();
}

void Engine::leave(Evaluation* evaluation) {
  std::lock_guard lock(mutex_);
  running_.erase(evaluation);
}

Engine::~Engine() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto* evaluation : running_) evaluation->cancel();
  }
  // Evaluations on other threads must have ended.
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (running_.empty()) break;
    }
    std::this_thread::yield();
  }
  if (ready_) JS_ShutDown();
}

std::string toUtf8(JSContext* cx, JS::HandleString text) {
  const JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, text);
  return chars ? std::string(chars.get()) : std::string();
}

// Reads argument `index` as text; none for null or undefined.
std::optional<std::string> textArgument(JSContext* cx, const JS::CallArgs& args, unsigned index) {
  if (index >= args.length() || args[index].isNullOrUndefined()) return std::nullopt;
  JS::RootedString text(cx, JS::ToString(cx, args[index]));
  if (!text) return std::nullopt;
  return toUtf8(cx, text);
}

QString qText(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The answer of one request as JSON text: the response, or {"error": text}.
std::string carryRequest(Evaluation& evaluation, const FetchRequest& request) {
  try {
    const FetchLimit limit{evaluation.deadline(), [&evaluation] { return evaluation.stopped(); }};
    const FetchResponse response = evaluation.fetch()(request, limit);
    Json headers = Json::array();
    for (const auto& [name, value] : response.headers) headers.push_back({name.toStdString(), value.toStdString()});
    const Json reply = {{"status", response.status},
                        {"statusText", response.statusText.toStdString()},
                        {"url", response.url.toStdString()},
                        {"headers", std::move(headers)},
                        {"body", response.body.toStdString()}};
    return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (const std::exception& e) {
    return Json{{"error", e.what()}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

// __request(url, method, headersJson, body): the reply as JSON text.
bool nativeRequest(JSContext* cx, unsigned argc, JS::Value* vp) {
  const JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  auto& evaluation = Evaluation::of(cx);
  FetchRequest request;
  request.url = qText(textArgument(cx, args, 0).value_or(std::string()));
  request.method = qText(textArgument(cx, args, 1).value_or("GET"));
  if (const auto headers = textArgument(cx, args, 2)) {
    const Json pairs = Json::parse(*headers, nullptr, false);
    if (pairs.is_array())
      for (const auto& pair : pairs)
        if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
          request.headers.emplace_back(qText(pair[0].get<std::string>()), qText(pair[1].get<std::string>()));
  }
  if (const auto body = textArgument(cx, args, 3)) request.body = QByteArray::fromStdString(*body);
  if (JS_IsExceptionPending(cx)) return false;

  const std::string reply = carryRequest(evaluation, request);
  // A request that ran into the time limit ends the script here.
  if (evaluation.stopped()) return false;
  JSString* text = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(reply.data(), reply.size()));
  if (!text) return false;
  args.rval().setString(text);
  return true;
}

// __stopForMemory(): ends the script with the memory limit's message; the
// script cannot catch it.
bool nativeStopForMemory(JSContext* cx, unsigned, JS::Value*) {
  Evaluation::of(cx).exceedMemory();
  return false;
}

bool collectJson(const char16_t* buffer, uint32_t length, void* data) {
  static_cast<std::u16string*>(data)->append(buffer, length);
  return true;
}

class Runner {
 public:
  Runner(Evaluation& evaluation, const ScriptLimits& limits, int scriptLines)
      : evaluation_(evaluation), cx_(evaluation.cx()), limits_(limits), scriptLines_(scriptLines) {}

  Json run(const std::string& source) {
    JS::RealmOptions options;
    JS::RootedObject global(cx_, JS_NewGlobalObject(cx_, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (!global) fail();
    const JSAutoRealm realm(cx_, global);
    evaluation_.watchMemory();
    if (!JS_DefineFunction(cx_, global, "__request", &nativeRequest, 4, 0)) fail();
    JS::RootedValue ignored(cx_);
    if (!evaluate(kFetchPrelude, "fetch", &ignored)) fail();
    if (limits_.measureSteps) {
      if (!JS_DefineFunction(cx_, global, "__stopForMemory", &nativeStopForMemory, 0, 0) ||
          !JS_DefineProperty(cx_, global, "__memoryLimit", static_cast<double>(evaluation_.memoryLimit()), 0))
        fail();
      JS::RootedValue write(cx_);
      if (!evaluate(kMemoryPrelude, "memory", &write) || !write.isObject()) fail();
      write_.init(cx_, write);
      if (!JS_DeleteProperty(cx_, global, "__stopForMemory") || !JS_DeleteProperty(cx_, global, "__memoryLimit"))
        fail();
    }

    JS::RootedValue result(cx_);
    if (!evaluate(source, "script", &result)) fail();
    // Promise jobs: the body of an async `main` after its first await.
    js::RunJobs(cx_);
    if (evaluation_.stopped() || JS_IsExceptionPending(cx_)) fail();

    if (result.isObject()) {
      JS::RootedObject object(cx_, &result.toObject());
      if (JS::IsPromiseObject(object)) {
        switch (JS::GetPromiseState(object)) {
          case JS::PromiseState::Fulfilled:
            result.set(JS::GetPromiseResult(object));
            break;
          case JS::PromiseState::Rejected: {
            JS::RootedValue reason(cx_, JS::GetPromiseResult(object));
            JS::RootedObject stack(cx_, JS::GetPromiseResolutionSite(object));
            throw describe(reason, stack);
          }
          case JS::PromiseState::Pending:
            throw failure(ScriptFailure::Kind::neverSettled);
        }
      }
    }
    return readObject(result);
  }

 private:
  bool evaluate(std::string_view text, const char* file, JS::MutableHandleValue result) {
    JS::CompileOptions options(cx_);
    options.setFileAndLine(file, 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    if (!source.init(cx_, text.data(), text.size(), JS::SourceOwnership::Borrowed)) return false;
    return JS::Evaluate(cx_, options, source, result);
  }

  Json readObject(JS::HandleValue value) {
    bool isArray = false;
    if (!value.isObject() || !JS::IsArrayObject(cx_, value, &isArray) || isArray ||
        JS::IsCallable(&value.toObject()))
    {
      ScriptFailure notObject = failure(ScriptFailure::Kind::notObject);
      notObject.returned = returned(value);
      throw notObject;
    }
    const std::optional<std::string> text = writeJson(value);
    if (!text) fail();
    Json object = Json::parse(*text, nullptr, false);
    if (!object.is_object()) throw failure(ScriptFailure::Kind::notJson);
    return object;
  }

  // `value` as JSON text in UTF-8, written through the prelude's counted
  // writer when steps are measured (the JSON.stringify the script had at its
  // start); empty for a value JSON leaves out; none when writing failed (an
  // exception pending, or the script stopped).
  std::optional<std::string> writeJson(JS::HandleValue value) {
    if (write_.initialized()) {
      JS::RootedValueArray<1> arguments(cx_);
      arguments[0].set(value);
      JS::RootedValue written(cx_);
      if (!JS_CallFunctionValue(cx_, nullptr, write_, arguments, &written)) return std::nullopt;
      if (!written.isString()) return std::string();
      JS::RootedString text(cx_, written.toString());
      return toUtf8(cx_, text);
    }
    std::u16string text;
    JS::RootedValue copy(cx_, value);
    if (!JS_Stringify(cx_, &copy, nullptr, JS::NullHandleValue, &collectJson, &text)) return std::nullopt;
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
  }

  ScriptFailure::Returned returned(JS::HandleValue value) {
    using Returned = ScriptFailure::Returned;
    if (value.isNull()) return Returned::null;
    if (value.isUndefined()) return Returned::undefined;
    if (value.isObject()) {
      bool isArray = false;
      if (JS::IsArrayObject(cx_, value, &isArray) && isArray) return Returned::array;
      if (JS::IsCallable(&value.toObject())) return Returned::function;
      return Returned::object;
    }
    if (value.isString()) return Returned::string;
    if (value.isNumber()) return Returned::number;
    if (value.isBoolean()) return Returned::boolean;
    return Returned::other;
  }

  // Throws the reason the engine stopped.
  [[noreturn]] void fail() {
    if (evaluation_.timedOut()) {
      JS_ClearPendingException(cx_);
      throw failure(ScriptFailure::Kind::timeLimit);
    }
    if (evaluation_.outOfMemory() || JS_IsThrowingOutOfMemory(cx_)) {
      JS_ClearPendingException(cx_);
      throw failure(ScriptFailure::Kind::memoryLimit);
    }
    if (evaluation_.stopped()) {
      JS_ClearPendingException(cx_);
      throw failure(ScriptFailure::Kind::stopped);
    }
    if (!JS_IsExceptionPending(cx_)) throw failure(ScriptFailure::Kind::engineOutOfMemory);
    JS::ExceptionStack exception(cx_);
    if (!JS::StealPendingExceptionStack(cx_, &exception)) throw failure(ScriptFailure::Kind::failed);
    throw describe(exception.exception(), exception.stack());
  }

  // The engine's text for a thrown value, with the script's line when known.
  ScriptFailure describe(JS::HandleValue value, JS::HandleObject stack) {
    JS::ExceptionStack exception(cx_, value, stack);
    JS::ErrorReportBuilder builder(cx_);
    if (!builder.init(cx_, exception, JS::ErrorReportBuilder::WithSideEffects)) {
      JS_ClearPendingException(cx_);
      if (evaluation_.timedOut()) fail();
      return failure(ScriptFailure::Kind::failed);
    }
    if (!builder.toStringResult().c_str()) return failure(ScriptFailure::Kind::failed);
    ScriptFailure threw = failure(ScriptFailure::Kind::threw);
    threw.thrown = builder.toStringResult().c_str();
    const JSErrorReport* report = builder.report();
    // A thrown value that is no error object (a text, a number, a plain
    // object) comes wrapped in the engine's own English words; the script's
    // words are the value's text after them. An object's text says nothing
    // ("[object Object]"): it is told by its message or its JSON form.
    if (report && report->errorNumber == JSMSG_UNCAUGHT_EXCEPTION) {
      constexpr std::string_view kUncaught = "uncaught exception: ";
      if (std::string_view(threw.thrown).starts_with(kUncaught)) threw.thrown.erase(0, kUncaught.size());
      if (value.isObject() && !JS::IsCallable(&value.toObject())) {
        if (auto told = objectText(value)) threw.thrown = std::move(*told);
      }
      if (threw.thrown.empty()) return failure(ScriptFailure::Kind::failed);
    }
    if (report && report->filename && std::strcmp(report->filename, "script") == 0 && report->lineno >= 1 &&
        static_cast<int>(report->lineno) <= scriptLines_)
      threw.line = static_cast<int>(report->lineno);
    return threw;
  }

  // A thrown object's own words: its message when that is a text, else its
  // JSON form (cut to a readable length) when that has more to say than
  // "{}"; none otherwise. Reading either may run the script's code (a getter,
  // a toJSON): a limit it meets stops the script as anywhere else.
  std::optional<std::string> objectText(JS::HandleValue value) {
    JS::RootedObject object(cx_, &value.toObject());
    JS::RootedValue message(cx_);
    if (JS_GetProperty(cx_, object, "message", &message) && message.isString()) {
      JS::RootedString text(cx_, message.toString());
      std::string words = toUtf8(cx_, text);
      if (!words.empty()) return words;
    }
    if (evaluation_.stopped()) fail();
    JS_ClearPendingException(cx_);
    const std::optional<std::string> json = writeJson(value);
    if (evaluation_.stopped()) fail();
    JS_ClearPendingException(cx_);
    if (!json || json->empty() || *json == "{}") return std::nullopt;
    const QString text = qText(*json);
    if (!outside_text::isLong(text)) return *json;
    return outside_text::cut(text).toStdString();
  }

  Evaluation& evaluation_;
  JSContext* cx_;
  const ScriptLimits& limits_;
  int scriptLines_;
  // The prelude's writer of JSON, when steps are measured.
  JS::PersistentRootedValue write_;
};

}  // namespace

extern "C" Q_DECL_EXPORT bool norvale_script_ready() { return Engine::instance().ready(); }

extern "C" Q_DECL_EXPORT bool norvale_script_evaluate(const script::RuntimeCall& call) {
  try {
    if (!Engine::instance().ready()) throw failure(ScriptFailure::Kind::engineDown);
    Evaluation evaluation(Clock::now() + call.limits->timeLimit, call.limits->memoryLimit, *call.fetch,
                          call.limits->stop);
    evaluation.start();
    Runner runner(evaluation, *call.limits, call.scriptLines);
    *call.result = runner.run(*call.source);
    return true;
  } catch (const ScriptFailure& failed) {
    *call.failure = failed;
  } catch (const std::bad_alloc&) {
    *call.failure = failure(ScriptFailure::Kind::engineOutOfMemory);
  } catch (...) {
    *call.failure = failure(ScriptFailure::Kind::failed);
  }
  return false;
}
