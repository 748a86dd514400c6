/*
 * Runs scripts through `handleEvaluate` and checks either the JSON that `main` gives back or the
 * text of the ScriptError. A table covers the ordinary outcomes; the tests after it cover fetch
 * against a fake HTTP server, threads and runtimes, the memory limit, the language of the errors
 * and the log. Most failing scripts go through `errorOf`, which turns both outcomes into a text
 * that can be searched. The request limits, the window's language and the log sink are shared by
 * the whole process, so a test that changes one puts it back.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <QtTest/QTest>

#include "await_task.h"
#include "fake_http_server.h"
#include "language_sight.h"
#include "base/outside_text.h"
#include "common/print.h"
#include "common/request.h"
#include "script/script_engine.h"

namespace {

using namespace std::chrono_literals;

// One row of the table. With `expected` set the script must succeed and `error` is not looked at;
// without it the script must fail with a text that holds `error`. A failing row needs a text
// there, because an empty string is found in any other.
struct ScriptCase {
  const char* name;
  std::string script;
  Json config;
  // Either the configuration the script gives back ...
  std::optional<Json> expected;
  // ... or a text the error must hold.
  std::string error;
  std::chrono::milliseconds limit = ScriptLimits::kDefaultTimeLimit;
};

// Shows a failed case by its name, not by the bytes of its members.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

// Takes the task over, so a caller that holds one has to std::move it in. A result becomes "no
// error, got ...", which makes the caller's search for the expected reason fail and shows what
// came back instead. Only ScriptError is caught; an exception of another type passes through and
// fails the test.
std::string errorOf(QCoro::Task<Json> task) {
  try {
    const Json value = awaitTask(std::move(task));
    // A long result is cut: what matters is that there was one.
    constexpr std::size_t kShown = 300;
    const std::string text = value.dump();
    // A dump of exactly 300 bytes stays whole; one of 301 is cut to its first 300 and gets the
    // "…".
    return "no error, got " + (text.size() > kShown ? text.substr(0, kShown) + "…" : text);
  } catch (const ScriptError& e) {
    return e.what();
  }
}

class ScriptCases : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptCases, GivesTheObjectOrTheEngineError) {
  const auto& c = GetParam();
  // The braces set the first member, the time limit, and leave the memory limit at its default.
  auto task = handleEvaluate(QString::fromStdString(c.script), c.config, ScriptLimits{c.limit});
  if (c.expected) {
    const Json result = awaitTask(std::move(task));
    EXPECT_EQ(result, *c.expected);
    // Key order is the script's order, not sorted.
    EXPECT_EQ(result.dump(), c.expected->dump());
  } else {
    EXPECT_NE(errorOf(std::move(task)).find(c.error), std::string::npos) << c.error;
  }
}

// It has no "proxy-providers", so a script that returns it whole also shows the empty one that the
// evaluation adds. A script gets it as JSON text written into its source, so a case that changes
// its `config`, as "Async" does with unshift, leaves this value as it is for the next.
const Json kConfig = Json::parse(R"({"mode":"rule","proxies":[{"name":"a","port":443}],"rules":["MATCH,DIRECT"]})");

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptCases,
    ::testing::Values(
        // The configuration arrives with an empty "proxy-providers" added; object spread works.
        ScriptCase{"Plain", "function main(config) { return {...config, mode: 'global'}; }", kConfig,
                   Json::parse(R"({"mode":"global","proxies":[{"name":"a","port":443}],"rules":["MATCH,DIRECT"],)"
                               R"("proxy-providers":{}})")},
        ScriptCase{"ProvidersKeptWhenPresent", "const main = (c) => c;",
                   Json::parse(R"({"proxy-providers":{"p":{"type":"http"}},"z":1.5})"),
                   Json::parse(R"({"proxy-providers":{"p":{"type":"http"}},"z":1.5})")},
        // An async main is awaited: the value after its awaits counts.
        ScriptCase{"Async",
                   "async function main(config) {\n  await null;\n  config.rules.unshift('DOMAIN,x,DIRECT');\n"
                   "  return config;\n}",
                   kConfig,
                   Json::parse(R"({"mode":"rule","proxies":[{"name":"a","port":443}],)"
                               R"("rules":["DOMAIN,x,DIRECT","MATCH,DIRECT"],"proxy-providers":{}})")},
        ScriptCase{"Throwing", "function main(config) {\n  throw new Error('no proxies');\n}", kConfig, {},
                   "Error: no proxies at line 2"},
        ScriptCase{"AsyncRejecting", "async function main() { await null; throw new TypeError('late'); }", kConfig,
                   {}, "TypeError: late"},
        ScriptCase{"SyntaxError", "function main(config) { return {", kConfig, {}, "SyntaxError"},
        ScriptCase{"NoMain", "const helper = 1;", kConfig, {}, "ReferenceError: main is not defined"},
        ScriptCase{"NumberResult", "function main() { return 42; }", kConfig, {},
                   "main must return an object, but it returned a number"},
        ScriptCase{"ArrayResult", "function main(c) { return [c]; }", kConfig, {},
                   "main must return an object, but it returned an array"},
        ScriptCase{"AsyncUndefinedResult", "async function main() {}", kConfig, {},
                   "main must return an object, but it returned undefined"},
        ScriptCase{"NeverSettles", "function main() { return new Promise(() => {}); }", kConfig, {},
                   "never settled"},
        // An endless loop is stopped at the time limit, synchronous or after an await.
        ScriptCase{"EndlessLoop", "function main() { for (;;) {} }", kConfig, {}, "time limit of 0.3\u00a0s", 300ms},
        ScriptCase{"EndlessAsyncLoop", "async function main() { await null; while (true) {} }", kConfig, {},
                   "time limit", 300ms},
        ScriptCase{"DeepRecursion", "function f(n) { return f(n + 1) + 1; }\nfunction main() { return f(0); }",
                   kConfig, {}, "too much recursion"},
        // fetch reaches http and https only.
        ScriptCase{"FetchFileScheme", "async function main(c) { await fetch('file:///etc/passwd'); return c; }",
                   kConfig, {}, "TypeError: fetch: only http and https addresses can be fetched"},
        ScriptCase{"FetchDataScheme",
                   "async function main(c) { try { await fetch('data:text/plain,x'); } catch (e) {"
                   " return {caught: e instanceof TypeError}; } return c; }",
                   kConfig, Json::parse(R"({"caught":true})")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptFetch, ReadsAnHttpAnswerThroughTheCallingThread) {
  fake::HttpServer server([](const fake::Request& request) {
    fake::Response response;
    // Echoes the request's X-Token, so "t1" in the result shows that the header went out and that
    // the script could read an answer's header. The script asks for 'x-seen' in lower case, since
    // header names ignore case.
    response.headers = {{"Content-Type", "application/json"}, {"X-Seen", request.header("X-Token").value_or("")}};
    response.body = R"({"rules":["DOMAIN,ads.example,REJECT"]})";
    return response;
  });
  const std::string script = "async function main(config) {\n"
                             "  const reply = await fetch('" + server.url("/list?x=1").toString().toStdString() +
                             "', {headers: {'X-Token': 't1'}});\n"
                             "  const body = await reply.json();\n"
                             "  return {status: reply.status, ok: reply.ok, seen: reply.headers.get('x-seen'),\n"
                             "          rules: [...body.rules, ...config.rules]};\n"
                             "}";
  const Json result = awaitTask(handleEvaluate(QString::fromStdString(script), kConfig));
  EXPECT_EQ(result, Json::parse(R"({"status":200,"ok":true,"seen":"t1",)"
                                R"("rules":["DOMAIN,ads.example,REJECT","MATCH,DIRECT"]})"));
  // Checked with ASSERT because the next line reads the first request. The target has to keep its
  // query, "?x=1".
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, QByteArray("/list?x=1"));
}

TEST(ScriptFetch, AnswerThatNeverComesEndsAtTheTimeLimit) {
  fake::HttpServer server([](const fake::Request&) {
    fake::Response response;
    // The server never answers, so only the script's limit of 300 ms can end this. The limit thus
    // counts the time spent waiting in a fetch as well as the time spent running code.
    response.hang = true;
    return response;
  });
  const std::string script =
      "async function main(c) { await fetch('" + server.url("/slow").toString().toStdString() + "'); return c; }";
  EXPECT_NE(errorOf(handleEvaluate(QString::fromStdString(script), kConfig, ScriptLimits{300ms})).find("time limit"),
            std::string::npos);
}

// The evaluation runs on a worker: the calling thread keeps handling its events
// while an endless script waits for its time limit.
// A script's fetch has the size limit of every other download.
TEST(ScriptFetch, AnAnswerPastTheSizeLimitIsAnError) {
  // The limits belong to the shared request object, so they are kept here and put back after the
  // evaluation.
  const auto saved = request().limits();
  auto limits = saved;
  limits.downloadSize = 64 * 1024;
  request().setLimits(limits);
  fake::HttpServer server([](const fake::Request&) {
    fake::Response response;
    // 65537 bytes against a limit of 65536: the smallest body that has to be refused.
    response.body = QByteArray(64 * 1024 + 1, 'x');
    return response;
  });
  // The script catches the failure itself and returns its message as an ordinary result. If the
  // fetch went through, the result would say 'none' and the search below would fail.
  const std::string script =
      "async function main(c) {\n"
      "  try { await fetch('" + server.url("/big?token=s3cret").toString().toStdString() + "'); }\n"
      "  catch (e) { return { error: String(e.message) }; }\n"
      "  return { error: 'none' };\n"
      "}";
  const Json result = awaitTask(handleEvaluate(QString::fromStdString(script), Json::object()));
  request().setLimits(saved);
  const auto error = result.value("error", std::string());
  EXPECT_NE(error.find("larger than 64\u00a0KiB"), std::string::npos) << error;
  // The address carries a token in its query, and the message must not repeat it.
  EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
}

// A transfer that breaks after its status (a body cut short, one that cannot be
// unpacked, one that unpacks past the size limit) is a failed fetch with its
// reason, never "ok" with a partial or still-packed body; the profile download
// fails the same way, with the same reason.
TEST(ScriptFetch, ATransferThatBreaksAfterItsStatusFailsAsAProfileDownloadDoes) {
  // The destructor puts the limits back on every way out, as the ASSERT in the loop can leave the
  // test early. It must be built before setLimits is called, because `saved` takes the limits in
  // force at that moment.
  const struct Restore {
    Request::Limits saved = request().limits();
    ~Restore() { request().setLimits(saved); }
  } restore;
  auto limits = restore.saved;
  limits.downloadSize = 64 * 1024;
  request().setLimits(limits);
  // The fixed gzip header is ten bytes long, so changing bytes 20 and 21 leaves a stream that
  // still starts as gzip and fails only while it is unpacked. XOR with a value other than zero is
  // sure to change a byte.
  QByteArray corrupt = fake::gzip(QByteArray(4096, 'r'));
  corrupt[20] = static_cast<char>(corrupt[20] ^ 0x5a);
  corrupt[21] = static_cast<char>(corrupt[21] ^ 0x5a);
  struct Case {
    const char* name;
    fake::Response answer;
    // What the reason says, in part.
    std::string says;
  };
  // The second body is 1 MiB of a single letter and packs to far less than 64 KiB, so only a limit
  // on the unpacked size can refuse it.
  const std::vector<Case> cases = {
      // Announced within the limit, so the transfer starts and breaks off.
      {"a body cut short", fake::Response{.body = QByteArray(1012, 'r'), .announcedLength = 60000},
       "broke off after 1012 of 60000\u00a0bytes"},
      {"a gzip body that unpacks past the size limit",
       fake::Response{.headers = {{"Content-Encoding", "gzip"}}, .body = fake::gzip(QByteArray(1024 * 1024, 'r'))},
       "larger than 64\u00a0KiB"},
      {"a corrupt gzip stream", fake::Response{.headers = {{"Content-Encoding", "gzip"}}, .body = corrupt},
       "could not be unpacked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler holds a reference to `c`. That works because the server lives inside the loop
    // body and is gone before the loop moves on.
    fake::HttpServer server([&c](const fake::Request&) { return c.answer; });
    const QUrl url = server.url(QStringLiteral("/rules?token=s3cret"));
    // Both outcomes come back as results: a success has "ok", "status" and "length", a failure has
    // "error" and "typeError". The presence of "error" therefore tells them apart.
    const std::string script =
        "async function main(c) {\n"
        "  try {\n"
        "    const reply = await fetch('" + url.toString().toStdString() + "');\n"
        "    return { ok: reply.ok, status: reply.status, length: (await reply.text()).length };\n"
        "  } catch (e) { return { error: String(e.message), typeError: e instanceof TypeError }; }\n"
        "}";
    const Json result = awaitTask(handleEvaluate(QString::fromStdString(script), Json::object()));
    // `result` is const, and reading a missing key of a const Json is undefined behaviour, so the
    // test has to stop here when "error" is absent.
    ASSERT_TRUE(result.contains("error")) << "the script saw a success: " << result.dump();
    const auto error = result["error"].get<std::string>();
    EXPECT_TRUE(result["typeError"].get<bool>());
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    // The same address is now fetched the way a profile is, from the same server. If that download
    // went through, "no error" would stay in place and the comparison below would fail.
    std::string download = "no error";
    try {
      (void)awaitTask(request().getFileResponseForUrl(url));
    } catch (const RequestError& e) {
      download = e.what();
    }
    EXPECT_EQ(error, "fetch failed: " + download) << "one rule for both";
  }
}

TEST(ScriptEngine, CallingThreadStaysResponsiveDuringALongScript) {
  // Started but not awaited yet. The limit of two seconds leaves time for the checks below while
  // the endless loop is still running.
  auto task = handleEvaluate(QStringLiteral("function main() { for (;;) {} }"), kConfig, ScriptLimits{2000ms});
  bool timerFired = false;
  // A timer of zero fires as soon as this thread handles events again, so it shows whether the
  // event loop turns.
  QTimer::singleShot(0, [&] { timerFired = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return timerFired; }, 1000));
  // Had the script run on this thread, the call would have returned only after the time limit and
  // the task would be ready by now. The fired timer alone would not show the difference.
  EXPECT_FALSE(task.isReady());
  EXPECT_NE(errorOf(std::move(task)).find("time limit"), std::string::npos);
}

TEST(ScriptEngine, EvaluationsRunSideBySideWithRuntimesOfTheirOwn) {
  auto first = handleEvaluate(QStringLiteral("globalThis.mark = 1; function main(c) { return {mark: globalThis.mark}; }"),
                              kConfig);
  auto second = handleEvaluate(QStringLiteral("function main(c) { return {mark: globalThis.mark ?? 'none'}; }"), kConfig);
  EXPECT_EQ(awaitTask(std::move(first)), Json::parse(R"({"mark":1})"));
  EXPECT_EQ(awaitTask(std::move(second)), Json::parse(R"({"mark":"none"})"));
}

// A script that allocates without end is stopped at its memory limit, whatever
// holds the memory: young or old objects, elements, texts or buffers.
TEST(ScriptEngine, AScriptThatAllocatesWithoutEndStopsAtItsMemoryLimit) {
  // Pins the default of 256 MiB. The scripts below run with 32 MiB instead, and the number in the
  // notice has to follow the limit that was set.
  EXPECT_EQ(ScriptLimits{}.memoryLimit, std::size_t{256} * 1024 * 1024);
  ScriptLimits limits;
  limits.memoryLimit = std::size_t{32} * 1024 * 1024;
  // Each loop keeps all it makes reachable through `a`, so collecting garbage cannot free it. The
  // buffers are 1 MiB each and pass the limit after about 32 rounds, while the numbers grow one
  // array by an element at a time. The last script allocates after an await, when `main` has
  // already returned its promise.
  const std::vector<std::pair<const char*, const char*>> scripts = {
      {"numbers", "function main(c) { const a = []; for (;;) a.push(1.5); }"},
      {"objects", "function main(c) { const a = []; for (let i = 0;; i++) a.push({i, s: 'x' + i}); }"},
      {"texts", "function main(c) { const a = []; for (let i = 0;; i++) a.push('abcdefgh'.repeat(64) + i); }"},
      {"buffers", "function main(c) { const a = []; for (;;) a.push(new Uint8Array(1 << 20).fill(1)); }"},
      {"async", "async function main(c) { await null; const a = []; for (;;) a.push([1, 2, 3]); }"},
  };
  for (const auto& [name, script] : scripts) {
    // The default time limit applies as well, so the script has to be stopped for its memory
    // before its time runs out.
    const auto error = errorOf(handleEvaluate(QString::fromLatin1(script), kConfig, limits));
    EXPECT_NE(error.find("memory limit of 32\u00a0MiB"), std::string::npos) << name << ": " << error;
  }
  // Below the limit a script runs as before.
  const auto result = awaitTask(handleEvaluate(
      QStringLiteral("function main(c) { const a = new Array(100000).fill(7); return {n: a.length}; }"), kConfig, limits));
  // 100000 elements take less than 1 MB even at eight bytes each, so the limit must not be felt
  // here.
  EXPECT_EQ(result, Json::parse(R"({"n":100000})"));
}

// One step that makes a text far past the limit (no look at the memory can
// come between its start and its end) stops the script too.
TEST(ScriptEngine, OneStepThatPassesTheMemoryLimitStopsTheScript) {
  ScriptLimits limits;
  limits.memoryLimit = std::size_t{32} * 1024 * 1024;
  // 2 ** 27 characters are 128 MiB at one byte each, four times the limit; 27 doublings of a
  // single character reach the same length. The toJSON case returns 2 ** 20 texts of 64
  // characters, 64 MiB once written out, though the array holds one shared object. The script that
  // catches the error and returns `c` must still fail: a stop for memory cannot be undone by the
  // script.
  const std::vector<std::pair<const char*, const char*>> scripts = {
      {"a repeated text, read", "function main(c) { const s = 'x'.repeat(2 ** 27); return {at: s.indexOf('y')}; }"},
      {"a repeated text, returned", "function main(c) { c.big = 'x'.repeat(2 ** 27); return c; }"},
      {"a padded text", "function main(c) { return {at: ''.padEnd(2 ** 27, 'ab').indexOf('c')}; }"},
      {"a text doubled until returned", "function main(c) { let s = 'x'; for (let i = 0; i < 27; i++) s += s; return {s}; }"},
      {"caught by the script", "function main(c) { try { 'x'.repeat(2 ** 27); } catch (e) {} return c; }"},
      {"a result whose toJSON is long", "function main(c) { c.big = Array(2 ** 20).fill({ toJSON() { return 'x'.repeat(64); } }); return c; }"},
  };
  for (const auto& [name, script] : scripts) {
    const auto error = errorOf(handleEvaluate(QString::fromLatin1(script), kConfig, limits));
    EXPECT_NE(error.find("memory limit of 32\u00a0MiB"), std::string::npos) << name << ": " << error;
  }
  // Every built-in whose one call can make a result far larger than what the
  // script holds, each result dropped at once (so that no later look at the
  // memory could see it) and the step caught by the script.
  const std::vector<std::pair<const char*, const char*>> steps = {
      {"join with a long separator", "Array(2 ** 22).join('x'.repeat(16))"},
      {"join of an array shared many times", "const a = Array(4096).fill('x'.repeat(4096)); [a, a, a].join()"},
      {"toString of an array of arrays", "const a = Array(4096).fill('x'.repeat(4096)); String([a, a, a])"},
      {"toLocaleString of a sparse array", "Array(2 ** 26).toLocaleString()"},
      {"join of objects", "Array(2 ** 22).fill({}).join()"},
      {"join of objects whose own text is long", "Array(64).fill({ toString() { return 'x'.repeat(2 ** 20); } }).join()"},
      {"join of long numbers", "Array(2 ** 21).fill(Math.PI).join()"},
      {"a template text of an array of objects", "`${Array(2 ** 22).fill({})}`"},
      {"toLocaleString of objects", "Array(2 ** 22).fill({}).toLocaleString()"},
      {"join of a typed array", "new Float64Array(2 ** 21).fill(Math.PI).join()"},
      {"join of a typed array with a long separator", "new Uint8Array(2 ** 20).join('x'.repeat(64))"},
      {"toString of a typed array", "String(new Float64Array(2 ** 21).fill(Math.PI))"},
      {"toLocaleString of a typed array", "new Uint8Array(2 ** 24).fill(200).toLocaleString()"},
      {"fill over a long length", "Array(2 ** 23).fill(0)"},
      {"slice of an array-like", "Array.prototype.slice.call({length: 2 ** 23})"},
      {"concat of one array many times", "const a = Array(2 ** 20).fill(0); a.concat(a, a, a, a)"},
      {"split into characters", "'x'.repeat(2 ** 23).split('')"},
      {"split at a text", "'x,'.repeat(2 ** 22).split(',')"},
      {"the keys of a text", "Object.keys('x'.repeat(2 ** 20))"},
      {"the values of a text", "Object.values('x'.repeat(2 ** 20))"},
      {"JSON of shared arrays", "const a = Array(1024).fill('x'.repeat(1024)); JSON.stringify(Array(64).fill(a))"},
      {"a text joined in pieces, read whole", "let s = 'x'; for (let i = 0; i < 27; i++) s += s; s.indexOf('y')"},
      {"a text joined in pieces, searched", "let s = 'x'; for (let i = 0; i < 27; i++) s += s; /y/.test(s)"},
      {"a text joined in pieces, read by character", "let s = 'x'; for (let i = 0; i < 27; i++) s += s; s.at(1)"},
      {"a text joined in pieces, iterated", "let s = 'x'; for (let i = 0; i < 27; i++) s += s; for (const ch of s) break"},
      {"a text joined in pieces, spread", "let s = 'x'; for (let i = 0; i < 25; i++) s += s; [...s]"},
      {"a text joined in pieces, replaced through its pattern", "let s = 'x'; for (let i = 0; i < 27; i++) s += s; /y/[Symbol.replace](s, '')"},
      {"every gap filled", "'x'.repeat(2 ** 20).replaceAll('', 'y'.repeat(64))"},
      {"the rest of the text as the replacement", "'x'.repeat(2 ** 20).replace('x', \"$'\".repeat(64))"},
      {"a URI component of wide characters", "encodeURIComponent('\\u0800'.repeat(2 ** 23))"},
      {"a URI of wide characters", "encodeURI('\\u0800'.repeat(2 ** 23))"},
      {"escape of wide characters", "escape('\\u0800'.repeat(2 ** 23))"},
      {"JSON of control characters", "JSON.stringify('\\u0001'.repeat(2 ** 23))"},
      {"JSON parsed into many values", "JSON.parse('[' + '0,'.repeat(2 ** 23) + '0]')"},
      {"a spread array", "[...Array(2 ** 23)]"},
      {"an array from a length", "Array.from({length: 2 ** 23})"},
      {"a text assigned key by key", "Object.assign({}, 'x'.repeat(2 ** 22))"},
      {"JSON through a replacer", "const a = Array(1024).fill('x'.repeat(1024)); JSON.stringify(Array(64).fill(a), (k, v) => v)"},
      {"JSON through a list of keys", "const a = Array(1024).fill('x'.repeat(1024)); JSON.stringify(Array(64).fill(a), ['k'])"},
      {"JSON of objects whose toJSON gives a text", "JSON.stringify(Array(2 ** 20).fill({ toJSON() { return 'x'.repeat(64); } }))"},
      {"JSON of objects whose toJSON gives an object", "JSON.stringify(Array(2 ** 16).fill({ toJSON() { return {k: 'x'.repeat(1024)}; } }))"},
      {"JSON of a boxed text shared many times", "JSON.stringify(Array(2 ** 16).fill(new String('x'.repeat(1024))))"},
      {"JSON of toJSON through a list of keys", "JSON.stringify(Array(2 ** 20).fill({ toJSON() { return 'x'.repeat(64); } }), ['k'])"},
      {"JSON of toJSON through a replacer", "JSON.stringify(Array(2 ** 20).fill({ toJSON() { return 'x'.repeat(64); } }), (k, v) => v)"},
      {"a typed array of a length", "new Uint8Array(2 ** 26)"},
      {"a typed array of an array-like", "new Float64Array({length: 2 ** 23})"},
      {"a typed array through its prototype", "new (new Int32Array(1).constructor)(2 ** 24)"},
      {"a buffer of a length", "new ArrayBuffer(2 ** 26)"},
  };
  // Sizes are chosen so that the result of one step passes 32 MiB. A join of 2 ** 22 empty
  // elements with a separator of 16 characters gives about 64 Mi characters. U+0800 takes three
  // bytes in UTF-8, which encodeURIComponent writes as nine characters, so 2 ** 23 of them become
  // 72 Mi. 2 ** 23 array elements at eight bytes are 64 MiB.
  for (const auto& [name, step] : steps) {
    // The step stands in a try with an empty catch, and `main` then returns its configuration as
    // if nothing had happened. An evaluation that ends in the memory notice was therefore stopped
    // in spite of the catch.
    const QString script = QStringLiteral("function main(c) { try { %1; } catch (e) {} return c; }").arg(QLatin1String(step));
    const auto error = errorOf(handleEvaluate(script, kConfig, limits));
    EXPECT_NE(error.find("memory limit of 32\u00a0MiB"), std::string::npos) << name << ": " << error;
  }
  // At the scripts' own limit, joins past the longest text the engine can make
  // end in the memory notice too, never in the engine's own failure.
  const std::vector<std::pair<const char*, const char*>> longest = {
      {"a billion characters joined from objects", "Array(2 ** 12).fill({ toString() { return 'x'.repeat(2 ** 18); } }).join()"},
      {"a billion characters joined from a typed array", "new Uint8Array(2 ** 26).join('x'.repeat(15))"},
      {"a billion characters of JSON from objects", "JSON.stringify(Array(2 ** 20).fill({ toJSON() { return 'x'.repeat(2 ** 10); } }))"},
  };
  // Each of these would make at least 2 ** 30 characters: 2 ** 12 texts of 2 ** 18, 2 ** 26 digits
  // with 15 characters between them, and 2 ** 20 texts of 2 ** 10.
  for (const auto& [name, step] : longest) {
    const QString script = QStringLiteral("function main(c) { try { %1; } catch (e) {} return c; }").arg(QLatin1String(step));
    // No limits are passed, so the default of 256 MiB applies and is the number in the notice.
    const auto error = errorOf(handleEvaluate(script, kConfig));
    EXPECT_NE(error.find("memory limit of 256\u00a0MiB"), std::string::npos) << name << ": " << error;
  }
  // Below the limit these built-ins give what they always gave.
  const QString ordinary = QStringLiteral(
      "class Bytes extends Uint8Array {}\n"
      "function main(c) {\n"
      "  const cyclic = [1]; cyclic.push(cyclic);\n"
      "  const typed = new Uint8Array([1, 2, 3]);\n"
      "  let symbolSplit = 'none'; try { 'a'.split(Symbol('s')); } catch (e) { symbolSplit = e.name; }\n"
      "  let called = 'none'; try { Uint8Array(2); } catch (e) { called = e.name; }\n"
      "  return {\n"
      "    join: [1, [2, 3], null, 'x'].join('-'), cyclic: cyclic.join(), text: String([1, [2, [3]]]),\n"
      "    locale: ['a', 'b'].toLocaleString(), fill: Array(3).fill(7, 1), slice: [1, 2, 3].slice(-2),\n"
      "    concat: [1].concat([2], 3), split: 'a,b,,c'.split(','), limited: 'abc'.split('', 2),\n"
      "    regex: 'a1b2c'.split(/\\d/), keys: Object.keys('ab'), entries: Object.entries({k: 1}),\n"
      "    json: JSON.stringify({a: [1, 'x', undefined], d: new Date(0)}), replaced: JSON.stringify({a: 1, b: 2}, ['a']),\n"
      "    listed: JSON.stringify({b: {c: 1, 2: 'two', a: 0}, 1: 'one', a: [{a: 1, b: 2}], s: new String('s'), n: new Number(3)}, ['b', 2, new String('1'), 'a', 'x', 'b']),\n"
      "    listedInherited: JSON.stringify(Object.create({a: 'inherited'}), ['a']), listedToJSON: JSON.stringify({a: {toJSON(k) { return {a: k, b: 1}; }}}, ['a']),\n"
      "    listedCycle: (() => { const o = {}; o.a = o; try { return JSON.stringify(o, ['a']); } catch (e) { return e.name; } })(),\n"
      "    spaced: JSON.stringify({a: [1], b: {toJSON() { return 'B'; }}}, null, '-'), keptUndefined: JSON.stringify({a: undefined, f() {}, b: [undefined]}),\n"
      "    byFunction: JSON.stringify({a: 1, b: [2, 'x']}, function (k, v) { return typeof v === 'number' ? v + 1 : v; }, 1),\n"
      "    typed: Array.from(typed.slice(1)), sliceKind: typed.slice(1) instanceof Uint8Array,\n"
      "    sameConstructor: typed.constructor === Uint8Array, buffer: new ArrayBuffer(8).byteLength,\n"
      "    subclass: new Bytes(2) instanceof Uint8Array && new Bytes(2) instanceof Bytes, view: new Uint16Array(new ArrayBuffer(8)).length,\n"
      "    symbolSplit, called, joinLength: Array.prototype.join.length, fillName: Array.prototype.fill.name,\n"
      "    objects: [{}, {toString() { return 'o'; }}, undefined, 1.5, [2, [3]]].join(';'), typedJoin: typed.join('-'),\n"
      "    typedText: String(typed), typedLocale: typed.toLocaleString(), emptyTyped: new Uint8Array(0).join(),\n"
      "    onString: Array.prototype.join.call('ab', '+'), notTyped: (() => { try { Int8Array.prototype.join.call([1]); return 'none'; } catch (e) { return e.name; } })(),\n"
      "    onNull: (() => { try { Array.prototype.join.call(null); return 'none'; } catch (e) { return e.name; } })(),\n"
      "    typedJoinLength: Uint8Array.prototype.join.length, typedJoinName: Uint8Array.prototype.join.name,\n"
      "    uri: encodeURIComponent('a b/\u00e9') + encodeURI('a b/?#') + escape('a b\u0100'), uriLength: encodeURI.length,\n"
      "    parsed: JSON.parse('[1,{\"k\":2}]', (k, v) => (typeof v === 'number' ? v * 10 : v)), controls: JSON.stringify('\\u0001\"\\\\'),\n"
      "    chars: [...'a\u00e9'], matched: 'a1b22'.match(/\\d+/g), replaced: 'abc'.replace(/b/, '[$&]'), found: 'abc'.search(/c/),\n"
      "  };\n"
      "}");
  // The expected values follow the language standard. An array met inside its own join counts as
  // empty, so `cyclic` is "1,". fill(7, 1) leaves index 0 unset, which JSON writes as null. A list
  // of keys sets the order as well as the choice: `listed` puts "b" first, takes the number 2 and
  // the boxed '1' as the keys "2" and "1", ignores the second 'b' and drops `s` and `n`. The
  // replacer function adds 1 to each number, so 1 and 2 become 2 and 3. Names, lengths and error
  // types of the built-ins are compared too, since scripts can see them.
  EXPECT_EQ(awaitTask(handleEvaluate(ordinary, kConfig, limits)),
            Json::parse(R"({"join":"1-2,3--x","cyclic":"1,","text":"1,2,3","locale":"a,b","fill":[null,7,7],)"
                        R"("slice":[2,3],"concat":[1,2,3],"split":["a","b","","c"],"limited":["a","b"],)"
                        R"("regex":["a","b","c"],"keys":["0","1"],"entries":[["k",1]],)"
                        R"("json":"{\"a\":[1,\"x\",null],\"d\":\"1970-01-01T00:00:00.000Z\"}","replaced":"{\"a\":1}",)"
                        R"("listed":"{\"b\":{\"2\":\"two\",\"a\":0},\"1\":\"one\",\"a\":[{\"b\":2,\"a\":1}]}",)"
                        R"("listedInherited":"{\"a\":\"inherited\"}","listedToJSON":"{\"a\":{\"a\":\"a\"}}",)"
                        R"("listedCycle":"TypeError","spaced":"{\n-\"a\": [\n--1\n-],\n-\"b\": \"B\"\n}","keptUndefined":"{\"b\":[null]}",)"
                        R"("byFunction":"{\n \"a\": 2,\n \"b\": [\n  3,\n  \"x\"\n ]\n}",)"
                        R"("typed":[2,3],"sliceKind":true,"sameConstructor":true,"buffer":8,"subclass":true,"view":4,)"
                        R"("symbolSplit":"TypeError","called":"TypeError","joinLength":1,"fillName":"fill",)"
                        R"("objects":"[object Object];o;;1.5;2,3","typedJoin":"1-2-3","typedText":"1,2,3","typedLocale":"1,2,3",)"
                        R"("emptyTyped":"","onString":"a+b","notTyped":"TypeError","onNull":"TypeError",)"
                        R"("typedJoinLength":1,"typedJoinName":"join",)"
                        R"("uri":"a%20b%2F%C3%A9a%20b/?#a%20b%u0100","uriLength":1,"parsed":[10,{"k":20}],)"
                        R"("controls":"\"\\u0001\\\"\\\\\"","chars":["a","é"],"matched":["1","22"],"replaced":"a[b]c","found":2})"));
  // Texts below the limit, and the ordinary errors of these steps, as before.
  EXPECT_EQ(awaitTask(handleEvaluate(
                QStringLiteral("function main(c) { return {s: 'ab'.repeat(3) + '1'.padStart(3, '0') + '2'.padEnd(2)}; }"),
                kConfig, limits)),
            Json::parse(R"({"s":"ababab0012 "})"));
  // A negative count is not a large one: the engine's own RangeError has to come through, not the
  // memory notice.
  EXPECT_NE(errorOf(handleEvaluate(QStringLiteral("function main(c) { 'x'.repeat(-1); return c; }"), kConfig, limits))
                .find("RangeError"),
            std::string::npos);
}

TEST(ScriptEngine, SourceWrapsTheScriptAndCallsMain) {
  EXPECT_EQ(script::evaluationSource("function main(c) { return c; }", R"({"a":1})"),
            "      function main(c) { return c; }\n      main({\"a\":1})\n    ");
}

// Every way a script can fail is told in the window's language: the engine's
// own reasons (its limits, what main gave) and what the script's fetch throws.
// Only the script's own words, the names it uses and the engine's error name
// stay as they are.
TEST(ScriptEngine, EveryFailureIsToldInTheWindowsLanguage) {
  // Stays 0 until the block below has found a port on which nothing listens.
  quint16 closedPort = 0;
  {
    // Listening on port 0 lets the system pick a free port. The socket closes at the end of the
    // block, so a later connection to that port is refused for as long as nobody else takes it.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    closedPort = taken.serverPort();
  }
  const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort) + "/rules";
  // `englishSays` needs to be only a part of the English message. It is compared for the first
  // language alone; in the others the checks are on the words used.
  const struct {
    const char* name;
    std::string script;
    const char* englishSays;
    // Short only where the script must run into its time limit: a loaded
    // machine may take longer than that for any other case.
    std::chrono::milliseconds timeLimit = ScriptLimits::kDefaultTimeLimit;
  } cases[] = {
      {"thrown at a line", "function main(c) {\n  throw new Error('boom');\n}", "Error: boom at line 2"},
      // A thrown value that is no error object is the script's own words alone.
      {"a thrown text", "function main(c) {\n  throw 'boom';\n}", "boom at line 2"},
      {"a rejected text", "async function main(c) {\n  await null;\n  throw 'boom';\n}", "boom"},
      // A thrown object is told by its message, else by its JSON form.
      {"a thrown object", "function main(c) {\n  throw {code: 7, reason: 'no nodes'};\n}",
       "{\"code\":7,\"reason\":\"no nodes\"} at line 2"},
      {"a thrown object with a message", "function main(c) {\n  throw {message: 'no nodes', code: 7};\n}",
       "no nodes at line 2"},
      {"a rejected object", "async function main(c) {\n  await null;\n  throw {code: 7};\n}", "{\"code\":7}"},
      {"a number", "function main() { return 42; }", "main must return an object, but it returned a number."},
      {"an array", "function main(c) { return [c]; }", "but it returned an array."},
      {"a function", "function main(c) { return main; }", "but it returned a function."},
      {"a string", "function main(c) { return 'x'; }", "but it returned a string."},
      {"a boolean", "function main(c) { return true; }", "but it returned a boolean."},
      {"null", "function main(c) { return null; }", "but it returned null."},
      {"undefined", "async function main() {}", "but it returned undefined."},
      {"not JSON", "function main(c) { return {toJSON() { return 1; }}; }", "an object that can be written as JSON."},
      {"never settled", "function main() { return new Promise(() => {}); }", "never settled."},
      {"time limit", "function main() { for (;;) {} }", "longer than its time limit of 0.3\u00a0s and was stopped.", 300ms},
      {"memory limit", "function main(c) { const a = []; for (;;) a.push(1.5); }",
       "more than its memory limit of 32\u00a0MiB and was stopped."},
      {"fetch not http", "async function main(c) { await fetch('file:///etc/passwd'); return c; }",
       "TypeError: fetch: only http and https addresses can be fetched"},
      {"fetch refused", "async function main(c) { await fetch('" + closed + "'); return c; }",
       "TypeError: fetch failed: the download of"},
  };
  // Texts that stay the same in every language and so must not count as foreign words: what the
  // scripts throw, the names they use, the engine's error names and the address of the closed
  // port.
  const QStringList quoted{QStringLiteral("{\"code\":7,\"reason\":\"no nodes\"}"), QStringLiteral("{\"code\":7}"),
                           QStringLiteral("no nodes"),
                           QStringLiteral("TypeError"), QStringLiteral("Error: boom"), QStringLiteral("boom"), QStringLiteral("main"),
                           QStringLiteral("fetch"),     QStringLiteral("null"),        QStringLiteral("undefined"),
                           QStringLiteral("JSON"),      QString::fromStdString(closed)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptLimits limits;
    limits.timeLimit = c.timeLimit;
    // Set for every case, though only the "memory limit" script is meant to reach it. The number
    // appears in that case's expected text.
    limits.memoryLimit = std::size_t{32} * 1024 * 1024;
    // Filled by the first language of the list, which has to be English because its message is
    // compared with `englishSays`. It is declared inside the case loop, so each case gets a
    // reference of its own.
    std::optional<QString> english;
    for (const auto& language : language_sight::languages()) {
      SCOPED_TRACE(language.name);
      // Loaded before the evaluation starts, and the script is run again for each language, so
      // every message is made from the beginning in the language under test.
      AppLocalizations::load(language.locale);
      const QString error =
          QString::fromStdString(errorOf(handleEvaluate(QString::fromStdString(c.script), kConfig, limits)));
      // Every word is the window's own language's, whichever it is.
      EXPECT_EQ(language_sight::wordsNotIn(language, error, quoted).join(u' ').toStdString(), "") << error.toStdString();
      if (!english) {
        english = error;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.englishSays))) << error.toStdString();
        continue;
      }
      // A reason that was never translated would be equal to the English one and fail here. The
      // next check also finds single English words left inside a translated sentence.
      EXPECT_NE(error, *english);
      EXPECT_EQ(language_sight::englishWords(error, quoted), QStringList()) << error.toStdString();
    }
  }
  // Goes back to the first language of the list, English, which the other tests of this file
  // expect in their messages.
  AppLocalizations::load(language_sight::languages().front().locale);
}

// What a script throws, of any length (an error page it fetched, its whole
// input), is told cut to a readable length with "…" and the line it was thrown
// at; the log keeps it whole. Kinds: an error's message, a thrown text, a
// thrown object told by its JSON form.
TEST(ScriptEngine, ALongThrownTextIsToldCutAndLoggedWhole) {
  std::vector<QString> logged;
  // The sink keeps a reference to `logged`, a local of this test, so it has to be replaced before
  // the test ends.
  commonPrint().setSink([&logged](const QString& line, LogLevel) { logged.push_back(line); });
  // `thrown` is a JavaScript expression with %1 in the place of the length. Its first character
  // also decides further down whether the log is searched.
  const struct {
    const char* what;
    const char* thrown;
    const char* repeated;
  } kinds[] = {
      {"an error", "new Error('y'.repeat(%1))", "y"},
      {"a text", "'y'.repeat(%1)", "y"},
      {"an object", "{page: 'y'.repeat(%1)}", "y"},
  };
  // The bounds below are the same for all three lengths: what is told must not grow with what was
  // thrown, from a thousand characters up to ten million.
  for (const int length : {1000, 100000, 10000000}) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(kind.what) + " of " + std::to_string(length));
      // Without this, a line logged for "an error" would also satisfy the search made for "a text"
      // of the same length.
      logged.clear();
      const QString script =
          QStringLiteral("function main(c) {\n  throw %1;\n}").arg(QString::fromLatin1(kind.thrown).arg(length));
      const QString told = QString::fromStdString(errorOf(handleEvaluate(script, kConfig, ScriptLimits{})));
      EXPECT_LT(told.size(), outside_text::kReadableLength + 40) << told.left(300).toStdString();
      // The lower bound: at least half the readable length must survive as one unbroken run, so a
      // message cut down to almost nothing fails as well.
      EXPECT_TRUE(told.contains(QString(outside_text::kReadableLength / 2, QLatin1Char('y')) ))
          << told.left(300).toStdString();
      // U+2026 is the "…" that marks the cut.
      EXPECT_TRUE(told.contains(QChar(0x2026)));
      // The line comes after the cut text and not inside it, so even the longest throw still tells
      // where it happened.
      EXPECT_TRUE(told.endsWith(QStringLiteral(" at line 2"))) << told.right(40).toStdString();
      // The log is searched for the error and the text only. For the object, whose expression
      // starts with '{', the test looks at the told form alone.
      if (kind.thrown[0] != '{') {
        const QString whole(length, QLatin1Char('y'));
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const QString& line) { return line.contains(whole); }))
            << "what the script threw is not logged whole";
      }
    }
  }
  // An empty sink takes the place of the lambda, so nothing logged later can reach the vector
  // after it is gone.
  commonPrint().setSink({});
}

}  // namespace
