"""A short soak run: a few hundred messages through one session with the five poll chains, every
reply sent exactly once or, when the service refuses it, given up after seven attempts.
tools/soak runs the long one."""
import unittest

from harness import WINE_RUN
from soak import run_soak

# Under Wine every request takes some 30 ms, so the run is shorter there; both sizes include
# refused replies and a dropped send.
MESSAGES = 150 if WINE_RUN else 300


class ShortSoak(unittest.TestCase):
    def test_every_reply_is_sent_once_or_given_up_after_seven_attempts(self):
        result = run_soak(self, MESSAGES)
        self.assertEqual(result.problems, [], "\n" + result.report())
        self.assertGreaterEqual(result.given_up, 2)


if __name__ == "__main__":
    unittest.main()
