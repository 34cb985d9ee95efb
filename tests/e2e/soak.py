"""The soak run: many messages through one logged-in session, every reply accounted for and the
console's memory watched.

Friends, groups, a discussion and a temporary session write uniquely numbered texts in
batches of varying size; every poll is held back a moment, so that a poll reply carries one
event or dozens. The robot answers each text through the thesaurus's no-keyword reply, so every
reply text is unique too. One message in a hundred comes from a stranger, whose reply the
service refuses every time: it must be tried seven times and given up. Now and then a send
request is dropped before the service handles it, so the retry must not send twice.

At the end every reply must have been sent exactly once or given up after seven attempts, and
the console's resident memory may have grown by little more than what the message view's rows
cost (the view keeps every row). Memory is only judged for a plain native build: Wine runs a
different program, and the sanitizers keep freed memory on purpose.

    python3 tests/e2e/soak.py [--messages N] [--send-pause MS] [--seed S]
"""
import argparse
import collections
import json
import random
import re
import sys
import time
import urllib.parse

from harness import WINE_RUN, Console, Simulator, make_run_directory

NO_KEYWORD_REPLY = {"回声": "#[Gaia]\r\n收到[Kw]\r\n"}
REPLY_PREFIX = "收到"
EXTRA_FRIENDS = (("2003", "20003", "Bob"), ("2004", "20004", "Eve"), ("2005", "20005", "Kim"))
# Not friends: a friend message from one of them is answered, and the service refuses the send.
REFUSED_STRANGERS = (("7002", "70002", "Lee"), ("7003", "70003", "Sam"))
FRIEND_UINS = ("2001", "2002", "2003", "2004", "2005")
GROUP_GIDS = ("3001", "3002")
GROUP_MEMBERS = ("2001", "2002", "2004", "7001")
DISCUSSION_DID = "6001"
SESSION_GROUP, SESSION_PEER = "3001", "7001"
SEND_PATHS = {0: "/channel/send_buddy_msg2", 1: "/channel/send_qun_msg2",
              2: "/channel/send_sess_msg2", 3: "/channel/send_discu_msg2"}
ATTEMPTS = 7
FAILURE_LINE = re.compile("^发送至(.*)的消息第([0-9]+)次失败，(稍后重试|已放弃)。$")
GIVE_UP_EVERY = 100    # the message numbered 50 of every hundred is refused
DROP_EVERY = 100       # one dropped send request per this many messages
# Every poll waits this long before it looks at the queue, so that the events written
# meanwhile go out together: poll replies carry one event or dozens.
POLL_DELAY = 0.1
# A LogRow (two strings and the packed time) and its share of the deque's blocks.
ROW_BYTES = 76
# RSS may grow by this factor times the rows' cost (malloc's own overhead and the arenas'
# fragmentation) plus a fixed allowance for caches that fill up to their bound; a leak of a
# couple of hundred bytes a message over thousands of messages goes past both.
GROWTH_FACTOR = 1.5
GROWTH_ALLOWANCE = 1024 * 1024
# The first part of the run fills the caches and the heap's working set before RSS is taken.
WARM_UP_SHARE = 0.3


class Cleanups:
    """What the harness needs from a unittest case, for a run outside unittest."""

    def __init__(self):
        self._cleanups = []

    def addCleanup(self, function, *args, **kwargs):
        self._cleanups.append((function, args, kwargs))

    def assertTrue(self, value, message=None):
        if not value:
            raise AssertionError(message or "%r is not true" % (value,))

    def assertEqual(self, first, second, message=None):
        if first != second:
            raise AssertionError("%r != %r%s" % (first, second, ": " + message if message else ""))

    def doCleanups(self):
        """Runs every cleanup, newest first; returns what the failed ones raised."""
        failures = []
        while self._cleanups:
            function, args, kwargs = self._cleanups.pop()
            try:
                function(*args, **kwargs)
            except Exception as error:  # a failed cleanup must not keep the others from running
                failures.append(error)
        return failures


def message_plan(count, seed):
    """[(event, expected (kind, target) or None when the send is refused)] for message 1..count."""
    rng = random.Random(seed)
    plan = []
    for n in range(1, count + 1):
        # A varying tail, so the rows are not all one size.
        text = "soak-%d%s" % (n, "测" * (n % 5))
        if n % GIVE_UP_EVERY == GIVE_UP_EVERY // 2:
            uin = REFUSED_STRANGERS[n // GIVE_UP_EVERY % len(REFUSED_STRANGERS)][0]
            plan.append(({"type": "message", "from": uin, "text": text}, None))
            continue
        pick = rng.random()
        if pick < 0.4:
            uin = rng.choice(FRIEND_UINS)
            plan.append(({"type": "message", "from": uin, "text": text}, (0, uin)))
        elif pick < 0.7:
            gid = rng.choice(GROUP_GIDS)
            event = {"type": "group_message", "group": gid, "from": rng.choice(GROUP_MEMBERS), "text": text}
            plan.append((event, (1, gid)))
        elif pick < 0.9:
            event = {"type": "discu_message", "did": DISCUSSION_DID, "from": rng.choice(GROUP_MEMBERS),
                     "text": text}
            plan.append((event, (3, DISCUSSION_DID)))
        else:
            event = {"type": "sess_message", "group": SESSION_GROUP, "from": SESSION_PEER, "text": text}
            plan.append((event, (2, SESSION_PEER)))
    return plan


def sent_text(body):
    """The text elements of a send request's content, joined; None when it is not one."""
    try:
        form = urllib.parse.parse_qs(body, keep_blank_values=True)
        r = json.loads(form["r"][0])
        content = json.loads(r["content"])
        target_key = next(key for key in ("to", "group_uin", "did") if key in r)
        return str(r[target_key]), "".join(e for e in content[:-1] if isinstance(e, str))
    except (KeyError, ValueError, TypeError, IndexError, StopIteration):
        return None


def rss_bytes(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def memory_judged(pid):
    """Whether the console's RSS means anything: a native process without a sanitizer runtime."""
    if WINE_RUN:
        return False
    try:
        with open("/proc/%d/maps" % pid) as f:
            maps = f.read()
    except OSError:
        return False
    return not any(runtime in maps for runtime in ("libasan", "libtsan", "libmsan", "liblsan"))


def row_cost(row):
    source, _, rest = row.partition("\t")
    content = rest.partition("\t")[2]
    return ROW_BYTES + len(source.encode("gbk", "replace")) + len(content.encode("gbk", "replace"))


class Progress:
    """Reads the console's new rows and messages: received texts, sent replies, failed attempts."""

    def __init__(self, console):
        self.console = console
        self.rows_seen = 0
        with console.lock:
            self.errors_seen = len(console.errors)  # the login's own messages are not the soak's
        self.received = collections.Counter()  # text of every received row
        self.replied = collections.Counter()   # text of every sent row
        self.given_up = []    # (display id, attempt) of the give-up lines
        self.retries = []     # (display id, attempt) of the "稍后重试" lines
        self.other_errors = []
        self.row_bytes = 0    # the cost of every row so far

    def update(self):
        with self.console.lock:
            rows = self.console.rows[self.rows_seen:]
            errors = self.console.errors[self.errors_seen:]
        self.rows_seen += len(rows)
        self.errors_seen += len(errors)
        for row in rows:
            self.row_bytes += row_cost(row)
            fields = row.split("\t")
            if len(fields) != 3 or fields[0] != "消息" or "内容：" not in fields[2]:
                continue
            line = fields[2]
            text = line[line.index("内容：") + 3:]
            if line.startswith("接收至"):
                self.received[text] += 1
            elif line.startswith("发送至"):
                self.replied[text] += 1
        for line in errors:
            match = FAILURE_LINE.match(line)
            if match:
                failures = self.given_up if match.group(3) == "已放弃" else self.retries
                failures.append((match.group(1), int(match.group(2))))
            else:
                self.other_errors.append(line)

    def done(self):
        return sum(self.replied.values()) + len(self.given_up)


class SoakResult:
    def __init__(self, messages):
        self.messages = messages   # asked for
        self.injected = 0          # written by the simulator's contacts
        self.expected = 0
        self.sent = 0
        self.given_up = 0
        self.duplicates = []
        self.missing = []
        self.drops = 0
        self.retried_and_sent = 0
        self.retry_lines = 0
        self.polls = 0
        self.elapsed = 0.0
        self.memory_note = "not judged (not a plain native build)"
        self.rss_warm = None
        self.rss_end = None
        self.warm_messages = 0
        self.row_growth = 0        # the cost of the rows added after the warm-up
        self.other_errors = []
        self.problems = []

    def measured(self):
        return self.injected - self.warm_messages

    def growth_per_message(self):
        if self.rss_warm is None or self.rss_end is None or self.measured() <= 0:
            return None
        return (self.rss_end - self.rss_warm) / self.measured()

    def report(self):
        mib = lambda value: "%.1f MiB" % (value / 1048576.0)
        rate = self.injected / self.elapsed if self.elapsed else 0
        lines = [
            "messages          %d of %d" % (self.injected, self.messages),
            "replies expected  %d" % self.expected,
            "replies sent      %d" % self.sent,
            "given up          %d (each after %d attempts)" % (self.given_up, ATTEMPTS),
            "duplicates        %d" % len(self.duplicates),
            "missing           %d" % len(self.missing),
            "dropped sends     %d asked for; %d replies sent on a later attempt; %d retry lines"
            % (self.drops, self.retried_and_sent, self.retry_lines),
            "polls             %d (%.1f messages a poll)" % (self.polls, self.injected / max(self.polls, 1)),
            "elapsed           %.1f s (%.0f messages/s)" % (self.elapsed, rate),
        ]
        growth = self.growth_per_message()
        if growth is None:
            lines.append("memory            " + self.memory_note)
        else:
            measured = self.measured()
            lines += [
                "RSS warm-up       %s after %d messages" % (mib(self.rss_warm), self.warm_messages),
                "RSS end           %s" % mib(self.rss_end),
                "growth            %.0f B/message (rows %.0f B/message; allowed %.0f B/message)"
                % (growth, self.row_growth / measured, memory_limit(self.row_growth) / measured),
            ]
        lines += ["console said      " + line for line in self.other_errors[:5]]
        lines += ["PROBLEM: " + problem for problem in self.problems]
        return "\n".join(lines)


def memory_limit(row_bytes):
    """Bytes of RSS growth allowed while rows costing `row_bytes` were added."""
    return GROWTH_FACTOR * row_bytes + GROWTH_ALLOWANCE


def set_up_simulator(sim):
    sim.add_demo_account()
    for uin, qq, nick in EXTRA_FRIENDS:
        sim.post("friends", {"uin": uin, "qq": qq, "nick": nick, "markname": "", "category": 0, "vip": False,
                             "country": "中国", "province": "浙江", "city": "杭州"})
    for uin, qq, nick in REFUSED_STRANGERS:
        sim.post("strangers", {"uin": uin, "qq": qq, "nick": nick, "country": "中国", "province": "上海",
                               "city": ""})


def wait_progress(progress, target, stall_seconds, console):
    """Waits until `target` replies are done; False when nothing moved for `stall_seconds`."""
    last, moved = progress.done(), time.time()
    while True:
        progress.update()
        done = progress.done()
        if done >= target:
            return True
        if done != last:
            last, moved = done, time.time()
        elif time.time() - moved > stall_seconds or console.process.poll() is not None:
            return False
        time.sleep(0.005)


def run_soak(test, messages=10000, send_pause=0, seed=1, log=None):
    """Runs the soak with a fresh simulator and run directory; `test` takes the cleanups."""
    log = log or (lambda text: None)
    result = SoakResult(messages)
    plan = message_plan(messages, seed)
    rng = random.Random(seed + 1)
    sim = Simulator(test)
    set_up_simulator(sim)
    run = make_run_directory(test, sim.url, NO_KEYWORD_REPLY)
    console = Console(test, run, ["--send-pause", str(send_pause)])
    console.wait_ready()
    console.wait_for_row("系统", "机器人已启动，开始工作。")
    sim.post("faults", {"path": "/channel/poll2", "mode": "delay", "seconds": POLL_DELAY, "count": 10 ** 9})
    progress = Progress(console)
    pid = console.process.pid
    judged = memory_judged(pid)
    # Give a slow program (Wine, a sanitizer, paced sends) more time before calling it stuck.
    stall_seconds = 30 if judged and send_pause == 0 else 120
    warm_up = int(messages * WARM_UP_SHARE)
    if judged and warm_up == 0:
        result.memory_note = "not judged (too few messages)"
    rows_at_warm = 0

    started = time.time()
    stalled = False
    while result.injected < messages and not stalled:
        injected = result.injected
        batch = min(rng.choice((1, 1, 2, 3, 5, 8, 13, 21, 34, 55)), messages - injected)
        if injected < warm_up < injected + batch:
            batch = warm_up - injected  # the warm-up ends on a quiet console
        for event, _ in plan[injected:injected + batch]:
            sim.event(**event)
        injected = result.injected = injected + batch
        if injected // DROP_EVERY > result.drops:
            sim.post("faults", {"path": SEND_PATHS[rng.randrange(4)], "mode": "drop", "count": 1})
            result.drops += 1
        # Mostly a short backlog, at times none, so that the robot keeps up.
        quiet = injected in (warm_up, messages)
        backlog = 0 if quiet else rng.choice((0, 5, 20, 40))
        stalled = not wait_progress(progress, injected - backlog, stall_seconds, console)
        if injected == warm_up and not stalled:
            rows_at_warm = progress.row_bytes
            result.warm_messages = warm_up
            if judged:
                result.rss_warm = rss_bytes(pid)
            log("warm-up done: %d messages in %.1f s" % (injected, time.time() - started))
        elif injected % 1000 < batch:
            rss = ", RSS %.1f MiB" % (rss_bytes(pid) / 1048576.0) if judged else ""
            log("%d messages, %d done, %.1f s%s" % (injected, progress.done(), time.time() - started, rss))
    result.elapsed = time.time() - started
    if stalled:
        result.problems.append("nothing done for %d s after %d of %d messages"
                               % (stall_seconds, result.injected, messages))
        result.memory_note = "not judged (the run did not finish)"
    elif result.rss_warm is not None:
        result.rss_end = rss_bytes(pid)
        result.row_growth = progress.row_bytes - rows_at_warm

    time.sleep(0.5)  # time for a late second send to show
    progress.update()
    account_for(result, plan[:result.injected], progress, sim)
    judge_memory(result)
    code = console.finish(test)
    if code != 0:
        result.problems.append("ZuvoConsole ended with %s" % code)
    return result


def send_attempts(sim):
    """{(target, text): number of send requests} from the simulator's request log."""
    attempts = collections.Counter()
    for path in SEND_PATHS.values():
        for request in sim.requests(path):
            parsed = sent_text(request["body"])
            if parsed:
                attempts[parsed] += 1
    return attempts


def account_for(result, plan, progress, sim):
    expected = {REPLY_PREFIX + event["text"]: target for event, target in plan if target}
    refused = {REPLY_PREFIX + event["text"]: event["from"] for event, target in plan if not target}
    sent = collections.defaultdict(list)
    for record in sim.get("sent"):
        sent[record["text"]].append((record["kind"], record["to"]))
    attempts = send_attempts(sim)
    tried = lambda text, target: attempts[(target, text)]

    result.expected = len(expected)
    result.sent = sum(len(targets) for text, targets in sent.items() if text in expected)
    result.duplicates = sorted(text for text, targets in sent.items() if len(targets) > 1)
    result.missing = sorted(text for text in expected if text not in sent)
    result.given_up = len(progress.given_up)
    result.retry_lines = len(progress.retries)
    result.other_errors = progress.other_errors
    result.polls = len(sim.requests("/channel/poll2"))
    delivered = [(text, target) for text, target in expected.items() if text in sent]
    result.retried_and_sent = sum(1 for text, target in delivered if tried(text, target[1]) > 1)
    repeated = sum(tried(text, target[1]) - 1 for text, target in delivered)

    problems = result.problems
    problems += describe("replies sent more than once", result.duplicates)
    problems += describe("replies never sent", result.missing)
    problems += describe("texts sent that should not have been", sorted(t for t in sent if t not in expected))
    problems += describe("replies sent to the wrong conversation",
                         sorted(t for t, targets in sent.items() if t in expected and set(targets) != {expected[t]}))
    problems += describe("messages without a received row",
                         sorted(e["text"] for e, _ in plan if progress.received[e["text"]] != 1))
    problems += describe("sent replies without one sent row",
                         sorted(t for t, _ in delivered if progress.replied[t] != 1))
    problems += describe("refused replies not tried exactly %d times" % ATTEMPTS,
                         sorted(t for t, uin in refused.items() if tried(t, uin) != ATTEMPTS))
    problems += describe("replies tried more than %d times" % ATTEMPTS,
                         sorted(t for t, target in expected.items() if tried(t, target[1]) > ATTEMPTS))
    if repeated > result.drops:
        problems.append("%d repeated send requests for sent replies, but only %d were dropped"
                        % (repeated, result.drops))
    # Every failed attempt is told once: six retries and the give-up of each refused reply, and
    # one retry for each repeated request of a reply that went out in the end.
    numbers = dict((uin, qq) for uin, qq, _ in REFUSED_STRANGERS)
    wanted = collections.Counter((numbers[uin], ATTEMPTS) for uin in refused.values())
    if collections.Counter(progress.given_up) != wanted:
        problems.append("give-up lines %s, expected %s"
                        % (sorted(collections.Counter(progress.given_up).items()), sorted(wanted.items())))
    if result.retry_lines != (ATTEMPTS - 1) * len(refused) + repeated:
        problems.append("%d retry lines for %d refused replies and %d repeated requests"
                        % (result.retry_lines, len(refused), repeated))
    if any(not 1 <= attempt < ATTEMPTS for _, attempt in progress.retries):
        problems.append("a retry line numbers its attempt outside 1-%d" % (ATTEMPTS - 1))
    logins = len(sim.requests("/channel/login2"))
    if logins != 1:
        problems.append("%d channel logins instead of one session" % logins)


def describe(what, items):
    return ["%d %s, e.g. %s" % (len(items), what, ", ".join(items[:3]))] if items else []


def judge_memory(result):
    growth = result.growth_per_message()
    if growth is None:
        return
    limit = memory_limit(result.row_growth)
    if result.rss_end - result.rss_warm > limit:
        result.problems.append("RSS grew by %.0f B/message, more than the %.0f B/message allowed"
                               % (growth, limit / result.measured()))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--messages", type=int, default=10000)
    parser.add_argument("--send-pause", type=int, default=0, help="the send worker's wait before a text, ms")
    parser.add_argument("--seed", type=int, default=1, help="chooses the senders and batch sizes")
    options = parser.parse_args(argv)
    if options.messages < 1:
        parser.error("--messages must be at least 1")
    cleanups = Cleanups()
    try:
        result = run_soak(cleanups, options.messages, options.send_pause, options.seed,
                          log=lambda text: print(text, flush=True))
    finally:
        failures = cleanups.doCleanups()
    # The harness's cleanups check, among others, for sanitizer reports.
    result.problems += ["cleanup: %s" % (error,) for error in failures]
    print(result.report())
    return 1 if result.problems else 0


if __name__ == "__main__":
    sys.exit(main())
