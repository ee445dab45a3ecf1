"""Level data shared by the generator and the checker.

POSITIONS is the game's level content table: the design-space centre (x right,
y up from the bottom edge) of objects 1..10 of each level. It must stay equal
to the table compiled into the game.

THEMES gives each level its scene, its ten hidden objects (emoji and a caption
for the thumbnail card) and the decoy emoji that crowd its background. No decoy
of a level may be of the same kind (KINDS) as one of that level's objects.
"""

import math

DESIGN_W, DESIGN_H = 1024, 768
PANEL_TOP = 110          # design y of the top of the panel strip
OBJECT_MIN, OBJECT_MAX = 48, 72
EDGE_OBJECT_MIN = 44     # an object against a side edge shrinks to this to stay wholly inside
DENSE = "2x"             # folder of the 2x set: the same pictures at twice the pixels each way
HIT_MIN = 72             # shorter side of an object's picture (its hit rectangle), margin included
# Words baked into pictures (captions, popups, buttons) are set at TYPE_MIN design units
# or more: 11 CSS px on an 844 x 390 phone, where a unit is 390/768 CSS px in both shapes.
PHONE_PX_PER_UNIT = 390 / DESIGN_H
TYPE_MIN_PX = 11
TYPE_MIN = math.ceil(TYPE_MIN_PX / PHONE_PX_PER_UNIT)  # 22

POSITIONS = {
    1: [(293, 194), (616, 482), (625, 187), (607, 303), (941, 426), (69, 177), (437, 259), (799, 534), (80, 416), (363, 325)],
    2: [(783, 172), (884, 452), (349, 562), (205, 224), (255, 480), (672, 275), (155, 314), (927, 219), (755, 485), (48, 262)],
    3: [(897, 301), (89, 374), (621, 165), (662, 301), (558, 560), (345, 497), (305, 289), (146, 163), (488, 185), (77, 292)],
    4: [(505, 485), (803, 372), (36, 519), (548, 213), (873, 614), (399, 168), (228, 349), (275, 636), (1000, 357), (44, 291)],
    5: [(991, 257), (603, 553), (45, 210), (851, 638), (325, 615), (353, 348), (680, 171), (939, 159), (952, 468), (44, 348)],
    6: [(212, 509), (527, 216), (63, 250), (809, 271), (730, 505), (925, 631), (523, 385), (987, 256), (229, 600), (468, 495)],
    7: [(669, 423), (110, 232), (147, 640), (707, 190), (309, 208), (873, 388), (479, 159), (990, 585), (86, 511), (739, 627)],
    8: [(598, 199), (317, 560), (828, 232), (302, 321), (124, 288), (950, 390), (169, 518), (974, 213), (613, 518), (77, 376)],
    9: [(109, 348), (522, 659), (797, 176), (411, 180), (194, 614), (362, 345), (429, 535), (785, 542), (24, 515), (649, 283)],
    10: [(161, 307), (920, 636), (443, 653), (404, 266), (974, 166), (33, 148), (796, 358), (674, 142), (67, 508), (1002, 483)],
}

# The one table of what each level hides: emoji, the caption on its card (a name
# that picks out one thing in that picture; a soft hyphen marks where a long word
# may break on the card) and the kind of thing it is (KINDS).
THEMES = {
    1: dict(name="Kitchen",
            objects=[("🫖", "Teapot"), ("🥄", "Spoon"), ("🍳", "Frying pan"), ("🧂", "Salt shaker"),
                     ("🥕", "Carrot"), ("🍋", "Lemon"), ("🧁", "Cupcake"), ("🥖", "Baguette"),
                     ("🍴", "Fork and knife"), ("🧀", "Cheese wedge")],
            decoys="🥐🥨🥯🧇🥞🍅🍆🥔🧅🧄🌶🥒🥦🍄🥚🥛🍯🥫🍪🍩🥧🍎🍐🍌🍇🍓🍒🍑🥭🍍🥝☕🍵🫙🥗🧃🍶"),
    2: dict(name="Garden",
            objects=[("🌻", "Sun\u00adflower"), ("🐌", "Snail"), ("🪴", "Potted plant"), ("🐝", "Honey\u00adbee"),
                     ("🍄", "Toad\u00adstool"), ("🐞", "Ladybug"), ("🌷", "Tulip"), ("🦋", "Butterfly"),
                     ("🪣", "Bucket"), ("🐸", "Frog")],
            decoys="🌸🌺🌱🌿☘🍀🍁🍂🍃🌾🌵🌳🌲🐛🐜🦗🐦🐤🐇🦔🐿🌽🍅🥬🐢🪱🪻💐🐥🪨🍓"),
    3: dict(name="Beach",
            objects=[("🐚", "Spiral shell"), ("🦀", "Crab"), ("⛱", "Beach umbrella"), ("🕶", "Sun\u00adglasses"),
                     ("🩴", "Flip-flop"), ("🐠", "Tropical fish"), ("🍦", "Ice cream"), ("🦩", "Flamingo"),
                     ("🏐", "Volley\u00adball"), ("🥥", "Coconut")],
            decoys="🐙🦑🐬🐳🦭🐢🌴🌊☀🩱👙🩳👒🧴🚤⛵🛟🍹🍉🪼⚓🪸🏝🧜🥤🐧⭐"),
    4: dict(name="Study",
            objects=[("🖋", "Fountain pen"), ("📎", "Paper clip"), ("🔍", "Magnifier"), ("🕯", "Candle"),
                     ("📜", "Scroll"), ("✂", "Scissors"), ("📐", "Set square"), ("🗝", "Old key"),
                     ("⏳", "Hour\u00adglass"), ("🖼", "Framed picture")],
            decoys="📕📗📘📙📓📔📒📄📑📰🗞✏🖌📌📍🗂📁📂🗃💼🔖🏷🕰⌚📖🪶🧾🗒🗓✉🧭🌐💡"),
    5: dict(name="Attic",
            objects=[("🧸", "Teddy bear"), ("🎩", "Top hat"), ("🪆", "Nesting doll"), ("🧳", "Suitcase"),
                     ("🎻", "Violin"), ("📻", "Radio"), ("🪞", "Mirror"), ("🪔", "Oil lamp"),
                     ("🧶", "Ball of yarn"), ("🪀", "Yo-yo")],
            decoys="📦🗃🧺🔦👢👞🥾🧥👗👘🎒👜👛🌂☂🎺🥁📷☎⏰🕰🧦🧤🧣🪜🧹🗝💡🪶"),
    6: dict(name="Forest",
            objects=[("🦉", "Owl"), ("🦊", "Fox"), ("🦔", "Hedge\u00adhog"), ("🐿", "Chip\u00admunk"), ("🦌", "Deer"),
                     ("🪵", "Log"), ("🪺", "Nest with eggs"), ("🦡", "Badger"), ("🕸", "Spider web"),
                     ("🐗", "Boar")],
            decoys="🌲🌳🍂🍁🍃🌿🌱🍄🐛🐌🐜🐞🦗🐸🦎🐍🐇🪨☘🍀🌾🫐🍓🪶🦇🐾🪷🌼🐢"),
    7: dict(name="Market",
            objects=[("🧺", "Basket"), ("🍉", "Melon slice"), ("🥑", "Avocado"), ("🍍", "Pine\u00adapple"),
                     ("🧅", "Onion"), ("🍆", "Eggplant"), ("🌽", "Ear of corn"), ("🥭", "Mango"),
                     ("🥜", "Peanuts"), ("🧃", "Juice box")],
            decoys="🍎🍏🍐🍊🍋🍌🍇🍓🫐🍒🍅🥥🥔🥕🌶🫑🥒🥬🥦🍄🥐🍞🥖🧀🍯🫚🫛💰🏷🪙🧂"),
    8: dict(name="Workshop",
            objects=[("🔨", "Claw hammer"), ("🔧", "Wrench"), ("🪛", "Screw\u00addriver"), ("🪚", "Hand saw"),
                     ("⚙", "Gear"), ("🔩", "Nut and bolt"), ("🧲", "Magnet"), ("🪓", "Axe"), ("🗜", "Clamp"),
                     ("🧰", "Toolbox")],
            decoys="🔗⛓🪝🧱🪵🪜🔦💡🔌🔋🪫🧪⚖🦺🧤📏✂🖌🪣🧯🛢⚗🔬🧷🪤📎🔑🪢🧵🪙⌛"),
    9: dict(name="Toy room",
            objects=[("🪁", "Kite"), ("🎲", "Dice"), ("🧩", "Jigsaw piece"), ("🚂", "Steam engine"),
                     ("🎈", "Balloon"), ("🤖", "Robot"), ("🪅", "Piñata"), ("🛼", "Roller skate"),
                     ("🎯", "Dart\u00adboard"), ("🦖", "T-rex")],
            decoys="🧸🪆🪀🎮🕹🃏🎨🖍⚽🏀🏈🎾🏉🥏🎳🪃🚗🚕🚙🚌🚓🚒🚲🎁🎀🪄🎺🥁🦄🐶🐱🐰🐼🌈🍭"),
    10: dict(name="Space",
             objects=[("🚀", "Rocket"), ("🛸", "Flying saucer"), ("🪐", "Ringed planet"), ("🌙", "Crescent moon"),
                      ("☄", "Comet"), ("🛰", "Satellite"), ("👽", "Alien"), ("🔭", "Tele\u00adscope"), ("🌍", "Earth"),
                      ("🌟", "Glowing star")],
             decoys="☀💎🪨⚡🌀🎇🛎🔋💠🎆🪩🧊🌋🫧⚛🔬🧪🔦🕹📟🧭⏰🧯"),
}

# Kinds of things that look or are named alike: no decoy of a level may share a
# kind with one of its objects. An emoji missing here is a kind of its own.
KINDS = {
    "fish": "🐠🐟🐡🦈", "crustacean": "🦀🦞🦐", "shell": "🐚🦪", "star": "🌟⭐✨💫🌠",
    "moon": "🌙🌑🌒🌓🌔🌕🌖🌗🌘🌛🌜🌚🌝🌞", "comet": "☄🌠", "hammer": "🔨⚒🛠⛏", "wrench": "🔧🛠🔩",
    "axe": "🪓⛏", "pen": "🖋✒🖊📝🖍", "skate": "🛼🛹⛸🛴", "melon": "🍉🍈", "cutlery": "🍴🍽🔪",
    "spoon": "🥄🥣", "satellite": "🛰📡", "citrus": "🍋🍊", "cheese": "🧀🧈", "cake": "🧁🍰🎂",
    "bread": "🥖🍞", "pan": "🍳🥘🍲", "beetle": "🐞🪲", "tulip": "🌷🌹🥀", "sunflower": "🌻🌼🏵",
    "ice cream": "🍦🍧🍨", "umbrella": "⛱☂🌂", "scroll": "📜📃", "ruler": "📐📏", "key": "🗝🔑",
    "hourglass": "⏳⌛", "frame": "🖼🪞", "hat": "🎩👒", "string instrument": "🎻🪕🎸",
    "radio": "📻📺", "lamp": "🪔🏮🕯", "yarn": "🧶🧵🪡", "dog-like": "🦊🐺", "rodent": "🐿🦫",
    "badger": "🦡🦨", "spider": "🕸🕷", "bird": "🦉🐦", "pig": "🐗🐖", "nest": "🪺🪹", "allium": "🧅🧄",
    "stone fruit": "🥭🍑", "green flesh": "🥑🥝", "nut": "🥜🫘🌰", "juice": "🧃🥤", "train": "🚂🚃🚆",
    "robot": "🤖👾", "alien": "👽👾", "dinosaur": "🦖🦕", "globe": "🌍🌎🌏🌐🔮", "planet": "🪐",
    "telescope": "🔭", "glasses": "🕶👓", "sandal": "🩴👡", "magnifier": "🔍🔎", "clip": "📎🖇",
    "case": "🧳💼", "teddy": "🧸🐻", "ball": "🏐⚽🏀🏈⚾🎾🏉🎱", "bucket": "🪣", "toolbox": "🧰",
}


def kinds(ch):
    """The kinds an emoji belongs to (itself when KINDS names none)."""
    found = {k for k, members in KINDS.items() if ch in members}
    return found or {ch}


def look_alike_decoys(level):
    """(decoy, object) pairs of a level that share a kind."""
    theme = THEMES[level]
    return [(d, o) for d in dict.fromkeys(theme["decoys"]) for o, _ in theme["objects"] if kinds(d) & kinds(o)]


def object_name(level, k):
    return f"L{level}_object_{k:02d}.png"


def thumb_name(level, k):
    return f"L{level}_thumb_{k:02d}.png"


def bg_name(level):
    return f"L{level}_bg.png"
