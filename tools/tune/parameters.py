"""The parameter file the tuner searches (data/strong_play.conf): `key value` lines, each
right after its `# range MIN MAX` line; other lines are `#` comments or blank. The player
reads the same file with -file, so every key is a player option.

A parameter whose default and both ends are written as integers is searched over the
integers; any other over the reals.
"""
import collections
import math
import re

KEY = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
INTEGER = re.compile(r"[+-]?\d+")
# "# range" and whatever follows: a line that starts so is a range or an error, never prose.
RANGE = re.compile(r"#\s*range(?:\s+(.*))?")

Parameter = collections.namedtuple("Parameter", "key low high default integer line")


class ParameterError(Exception):
    """A parameter file that cannot be searched: the message names the file and line."""


def _number(text):
    """An int for an integer's text, a finite float for any other number's, else None."""
    if INTEGER.fullmatch(text):
        return int(text)
    try:
        value = float(text)
    except ValueError:
        return None
    return value if math.isfinite(value) else None


def parse(text, name):
    """The parameters of a file's text in the file's order; name is how messages call it."""
    params, pending = [], None  # pending: the range line waiting for its key's line
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.strip()
        where = f"{name}:{number}"
        if pending is not None and (not line or line.startswith("#")):
            raise ParameterError(f"{name}:{pending[0]}: the range is not followed right by "
                                 "its key's line")
        found = RANGE.fullmatch(line)
        if found:
            words = (found.group(1) or "").split()
            ends = [_number(word) for word in words]
            if len(words) != 2 or None in ends:
                raise ParameterError(f"{where}: a range is '# range MIN MAX' with two numbers: "
                                     f"{line!r}")
            if ends[0] > ends[1]:
                raise ParameterError(f"{where}: the range's MIN {words[0]} is above its MAX "
                                     f"{words[1]}")
            pending = (number, words, ends)
            continue
        if not line or line.startswith("#"):
            continue
        words = line.split()
        if len(words) != 2 or not KEY.fullmatch(words[0]) or _number(words[1]) is None:
            raise ParameterError(f"{where}: neither 'key number', a '# range' nor a comment: "
                                 f"{line!r}")
        key, value = words
        if pending is None:
            raise ParameterError(f"{where}: {key} has no '# range MIN MAX' line right before it")
        if any(param.key == key for param in params):
            raise ParameterError(f"{where}: {key} is given twice")
        _, ends_text, (low, high) = pending
        default = _number(value)
        if not low <= default <= high:
            raise ParameterError(f"{where}: {key}'s default {value} lies outside its range "
                                 f"{ends_text[0]} to {ends_text[1]}")
        integer = all(isinstance(x, int) for x in (low, high, default))
        kind = int if integer else float
        params.append(Parameter(key, kind(low), kind(high), kind(default), integer, number))
        pending = None
    if pending is not None:
        raise ParameterError(f"{name}:{pending[0]}: the range is not followed by a key's line")
    if not params:
        raise ParameterError(f"{name}: no parameter in it")
    return params


def read(path):
    with open(path) as text:
        return parse(text.read(), path)


def defaults(params):
    return {param.key: param.default for param in params}


def value_text(param, value):
    """The value as the player reads it back exactly: an int's digits, a float's repr."""
    return str(int(value)) if param.integer else repr(float(value))


def options(params, values):
    """Player options turning the stronger play on with these values."""
    words = ["-strong_play", "on"]
    for param in params:
        words += [f"-{param.key}", value_text(param, values[param.key])]
    return " ".join(words)


def team(params, values):
    """The evaluator's name for ours playing with these values."""
    return "ours:" + options(params, values)


def substitute(text, params, values):
    """The file's text with these values in place of its own, every other line as it was."""
    lines = text.splitlines(keepends=True)
    for param in params:
        old = lines[param.line - 1]
        ending = old[len(old.rstrip("\r\n")):]
        lines[param.line - 1] = f"{param.key} {value_text(param, values[param.key])}{ending}"
    return "".join(lines)
