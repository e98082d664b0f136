"""An evaluation's summary in its three forms: summary.json (everything), summary.txt (the
table a reader wants) and summary.html (the page, tools/evaluate/summary_page.py)."""
import datetime
import json
import os

import summary_page

JSON = "summary.json"
TEXT = "summary.txt"
PAGE = "summary.html"


def write(directory, plan, rows, stats):
    data = {
        "teams": {"A": {"spec": plan["a"], "name": plan["names"][0]},
                  "B": {"spec": plan["b"], "name": plan["names"][1]}},
        "half": plan["half"], "synch": plan["synch"], "planned": plan["planned"],
        "created": datetime.datetime.now().isoformat(timespec="seconds"),
        "rows": rows, "stats": stats,
    }
    _replace(os.path.join(directory, JSON), json.dumps(data, indent=1))
    _replace(os.path.join(directory, TEXT), text(data))
    summary_page.write_page(data, os.path.join(directory, PAGE))
    return data


def _replace(path, content):
    """Readers never see half a file."""
    with open(path + ".part", "w") as out:
        out.write(content)
    os.replace(path + ".part", path)


def number(value, form=".2f"):
    return "-" if value is None else format(value, form)


def interval(figure, form=".2f"):
    """'mean [low, high]', or the mean alone when there is no interval yet."""
    mean = number(figure.get("mean", figure.get("value")), form)
    if figure.get("low") is None or figure.get("high") is None:
        return mean
    return f"{mean} [{number(figure['low'], form)}, {number(figure['high'], form)}]"


def duration(seconds):
    minutes = round(seconds / 60)
    if minutes < 1:
        return f"{seconds:.0f} s"
    return f"{minutes} min" if minutes < 120 else f"{minutes / 60:.1f} h"


def text(data):
    teams, stats = data["teams"], data["stats"]
    a, b = teams["A"], teams["B"]
    lines = [f"{a['name']} ({a['spec']}) against {b['name']} ({b['spec']}): "
             f"{stats['valid']} valid of {stats['matches']} played, {data['planned']} planned, "
             f"2 x {data['half']} cycles, {'synchronous' if data['synch'] else 'real time'}"]
    if stats["valid"]:
        win = stats["win_rate"]
        lines += [
            f"  wins/draws/losses  {stats['wins']} / {stats['draws']} / {stats['losses']}, "
            f"{stats['points']} points ({number(stats['points_per_match'])} a match)",
            f"  win rate           {interval(win, '.3f')} (95 %, Wilson)",
            f"  goals              {stats['goals_for']['total']} for, "
            f"{stats['goals_against']['total']} against "
            f"({number(stats['goals_for']['mean'])} : {number(stats['goals_against']['mean'])} a match)",
            f"  goal difference    {interval(stats['goal_difference'])} a match (95 %, "
            f"Student t; sd {number(stats['goal_difference']['sd'])})",
            f"  shots              {number(stats['shots_for']['mean'])} for, "
            f"{number(stats['shots_against']['mean'])} against a match",
            f"  faults             {number(stats['faults_for']['mean'])} by {a['name']}, "
            f"{number(stats['faults_against']['mean'])} by {b['name']} a match",
        ]
        thirds = stats.get("thirds")
        if thirds:
            lines.append(f"  ball in play       {_percent(thirds['own'])} in {a['name']}'s third, "
                         f"{_percent(thirds['middle'])} in the middle, "
                         f"{_percent(thirds['attacking'])} in {b['name']}'s")
        for side, where in (("l", "left"), ("r", "right")):
            part = stats["by_side"][side]
            if part["valid"]:
                lines.append(f"  as {where:<5s}           {part['valid']} matches, goal difference "
                             f"{interval(part['goal_difference'])}")
    sequential = stats.get("sequential")
    if sequential:
        verdict = sequential["verdict"] or "not decided"
        at = f" after {sequential['at']} matches" if sequential.get("at") else ""
        lines.append(f"  sequential rule    {verdict}{at}: {sequential['rule']}")
    for bad in stats["invalid"]:
        lines.append(f"  invalid match {bad['index']}: {bad['reason']}")
    lines.append("")
    lines.append(f"{'match':>5s} {'side':>4s} {'score':>7s} {'shots':>7s} {'seed':>11s} "
                 f"{'seconds':>7s}  note")
    for row in data["rows"]:
        score = "-" if row["score"] is None else "%d:%d" % tuple(row["score"])
        shots = "-" if row["shots"] is None else "%d:%d" % tuple(row["shots"])
        note = "" if row["valid"] else f"invalid: {row['reason']}"
        lines.append(f"{row['index']:>5d} {row['a_side']:>4s} {score:>7s} {shots:>7s} "
                     f"{number(row['seed'], 'd'):>11s} {number(row['seconds'], '.0f'):>7s}  {note}")
    return "\n".join(lines) + "\n"


def _percent(share):
    return "-" if share is None else f"{100 * share:.0f} %"
