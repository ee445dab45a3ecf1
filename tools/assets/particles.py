"""Particle effect definitions, written as XML property lists.

Angles in degrees (0 = right, 90 = up), sizes are diameters in design units,
speeds in units/s, colours 0..1; a duration of -1 emits forever.
"""

import os

KEYS = [
    ("textureFileName", str), ("maxParticles", int), ("duration", float), ("emissionRate", float),
    ("particleLifespan", float), ("particleLifespanVariance", float), ("angle", float), ("angleVariance", float),
    ("speed", float), ("speedVariance", float), ("gravityx", float), ("gravityy", float),
    ("sourcePositionVariancex", float), ("sourcePositionVariancey", float),
    ("startParticleSize", float), ("startParticleSizeVariance", float),
    ("finishParticleSize", float), ("finishParticleSizeVariance", float),
    ("rotationStart", float), ("rotationStartVariance", float), ("rotationEnd", float), ("rotationEndVariance", float),
    ("startColorRed", float), ("startColorGreen", float), ("startColorBlue", float), ("startColorAlpha", float),
    ("startColorVarianceRed", float), ("startColorVarianceGreen", float), ("startColorVarianceBlue", float),
    ("startColorVarianceAlpha", float),
    ("finishColorRed", float), ("finishColorGreen", float), ("finishColorBlue", float), ("finishColorAlpha", float),
    ("finishColorVarianceRed", float), ("finishColorVarianceGreen", float), ("finishColorVarianceBlue", float),
    ("finishColorVarianceAlpha", float),
]


def _colours(prefix, rgba):
    return {f"{prefix}{c}": v for c, v in zip(("Red", "Green", "Blue", "Alpha"), rgba)}


def _effect(texture, max_particles, duration, rate, life, life_var, angle, angle_var, speed, speed_var,
            gravity, source_var, size, size_var, end_size, end_size_var, rot, rot_var, rot_end, rot_end_var,
            start, start_var, finish, finish_var):
    e = dict(textureFileName=texture, maxParticles=max_particles, duration=duration, emissionRate=rate,
             particleLifespan=life, particleLifespanVariance=life_var, angle=angle, angleVariance=angle_var,
             speed=speed, speedVariance=speed_var, gravityx=gravity[0], gravityy=gravity[1],
             sourcePositionVariancex=source_var[0], sourcePositionVariancey=source_var[1],
             startParticleSize=size, startParticleSizeVariance=size_var,
             finishParticleSize=end_size, finishParticleSizeVariance=end_size_var,
             rotationStart=rot, rotationStartVariance=rot_var, rotationEnd=rot_end, rotationEndVariance=rot_end_var)
    e.update(_colours("startColor", start))
    e.update(_colours("startColorVariance", start_var))
    e.update(_colours("finishColor", finish))
    e.update(_colours("finishColorVariance", finish_var))
    return e


EFFECTS = {
    # burst of golden stars flying out of a found object
    "Star.plist": _effect("particle_star.png", 40, 0.3, 130.0, 0.8, 0.2, 90.0, 180.0, 170.0, 60.0, (0.0, -220.0),
                          (8.0, 8.0), 30.0, 10.0, 8.0, 4.0, 0.0, 180.0, 360.0, 180.0,
                          (1.0, 0.88, 0.3, 1.0), (0.0, 0.12, 0.2, 0.0), (1.0, 0.55, 0.1, 0.0), (0.0, 0.1, 0.1, 0.0)),
    # glints over the found object's thumbnail card
    "right2.plist": _effect("particle_sparkle.png", 24, 0.5, 48.0, 0.5, 0.15, 90.0, 180.0, 50.0, 25.0, (0.0, 0.0),
                            (42.0, 34.0), 26.0, 8.0, 6.0, 3.0, 0.0, 90.0, 180.0, 90.0,
                            (1.0, 1.0, 0.85, 1.0), (0.0, 0.0, 0.15, 0.0), (1.0, 0.85, 0.4, 0.0), (0.0, 0.0, 0.0, 0.0)),
    # rings closing in on the hinted object for three seconds: bright yellow with
    # dark edges, so the marker stands out on light and dark pictures alike
    "right.plist": _effect("particle_ring.png", 4, 3.0, 2.5, 0.9, 0.0, 90.0, 0.0, 0.0, 0.0, (0.0, 0.0),
                           (0.0, 0.0), 150.0, 0.0, 70.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                           (1.0, 0.9, 0.2, 1.0), (0.0, 0.0, 0.0, 0.0), (1.0, 0.95, 0.4, 0.35), (0.0, 0.0, 0.0, 0.0)),
    # endless twinkle of coloured stars across the title screen
    "star_color_bg.plist": _effect("particle_star.png", 120, -1.0, 40.0, 3.0, 1.0, 90.0, 180.0, 12.0, 8.0,
                                   (0.0, 0.0), (512.0, 384.0), 22.0, 12.0, 8.0, 4.0, 0.0, 180.0, 180.0, 180.0,
                                   (0.7, 0.7, 0.7, 0.9), (0.3, 0.3, 0.3, 0.1), (0.8, 0.6, 1.0, 0.0),
                                   (0.2, 0.3, 0.0, 0.0)),
}


def to_plist(effect):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<plist version="1.0">', "<dict>"]
    for key, kind in KEYS:
        v = effect[key]
        lines.append(f"\t<key>{key}</key>")
        if kind is str:
            lines.append(f"\t<string>{v}</string>")
        elif kind is int:
            lines.append(f"\t<integer>{int(v)}</integer>")
        else:
            lines.append(f"\t<real>{float(v)!r}</real>")
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines)


def build(out):
    for name, effect in EFFECTS.items():
        assert set(effect) == {k for k, _ in KEYS}, name
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(to_plist(effect))
    return sorted(EFFECTS)
